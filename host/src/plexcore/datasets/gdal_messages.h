// Every message GDAL reports in a scope, not only the last one: a rejected
// where clause gives the SQL engine's reason first and the driver's summary
// after it, and the reason is what the user needs.
#pragma once

#include <string>
#include <vector>

namespace host {

class gdal_messages {
public:
    gdal_messages();
    ~gdal_messages();
    gdal_messages(const gdal_messages&) = delete;
    gdal_messages& operator=(const gdal_messages&) = delete;

    // "<what>: <message>; <message>", or `what` alone when GDAL said nothing.
    std::string text(const std::string& what) const;
    bool empty() const { return errors_.empty(); }

private:
    std::vector<std::string> errors_;
};

} // namespace host
