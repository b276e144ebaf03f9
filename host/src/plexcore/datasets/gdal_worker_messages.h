// GDAL's own threads (GeoPackage's Arrow stream reads ahead on one) report
// through the process's error handler, which no scope pushed on the host's
// thread reaches, and which prints. While one of these lives, what reaches
// that handler is kept instead of printed: failures for the reader that
// asks, other messages dropped; debug messages (CPL_DEBUG) go on. At all
// other times everything goes on to the process's handler as before.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

class gdal_worker_messages {
public:
    gdal_worker_messages();
    ~gdal_worker_messages();
    gdal_worker_messages(const gdal_worker_messages&) = delete;
    gdal_worker_messages& operator=(const gdal_worker_messages&) = delete;

    // The failures kept since this one was made.
    std::vector<std::string> failures() const;

private:
    std::size_t first_;
};

} // namespace host
