// The host application as a process of its own: started with words, a text
// on its standard input and variables added to the test's environment;
// its exit status, standard output and standard error once it ends.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Runs the tessellon program as a child process for tests. The constructor starts it with the
// given words, placing the given variables ahead of the test's own environment. It writes the
// whole input to the child's standard input and closes it, while standard output and standard
// error go to temporary files. end() waits for the child once and keeps its exit status. output()
// and errors() call end() first, so neither file is read before the process has finished. The
// destructor also waits, so no child is left unreaped.
extern char** environ;

namespace host_test {

inline const std::string tessellon_program = std::string(TESS_HOST_DIR) + "/bin/tessellon";

class command_process {
public:
    command_process(const std::vector<std::string>& words, const std::string& input,
                    const std::vector<std::string>& environment = {})
    {
        std::vector<std::string> arguments{tessellon_program};
        arguments.insert(arguments.end(), words.begin(), words.end());
        std::vector<char*> argv;
        // argv and envp point into strings that are local to this constructor, so they are only
        // used before it returns.
        for (std::string& word : arguments) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables(environment);
        for (char** v = environ; *v; ++v) variables.emplace_back(*v);
        std::vector<char*> envp;
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);

        std::FILE* errors = std::tmpfile();
        errors_ = errors;
        output_ = std::tmpfile();
        int fds[2];
        // O_CLOEXEC keeps the write end out of the child. Otherwise the child would hold its own
        // input open and never see end of input. The dup2 to descriptor 0 clears the flag on the
        // copy the child reads from.
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fileno(output_), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fileno(errors), STDERR_FILENO);
        EXPECT_EQ(posix_spawn(&pid_, tessellon_program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        // The whole input goes in one write. Input larger than the pipe buffer blocks here until
        // the child reads it.
        EXPECT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
        // Closing the write end is what gives the child end of input.
        close(fds[1]);
    }
    ~command_process()
    {
        if (pid_ > 0) end();
        std::fclose(errors_);
        std::fclose(output_);
    }
    command_process(const command_process&) = delete;
    command_process& operator=(const command_process&) = delete;

    // The exit status; -1 when a signal ended it.
    int end()
    {
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // Later calls return the stored code without waiting again.
            pid_ = -1;
        }
        return code_;
    }
    std::string output() { return text_of(output_); }
    std::string errors() { return text_of(errors_); }

private:
    std::string text_of(std::FILE* file)
    {
        end();
        std::string text;
        // The child wrote through a duplicate of this file's descriptor, which moved the shared
        // offset, so the file is read again from the start.
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
        return text;
    }

    pid_t pid_ = -1;
    int code_ = -1;
    std::FILE* errors_ = nullptr;
    std::FILE* output_ = nullptr;
};

inline std::string file_text(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace host_test
