#include "SshHostTools.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

// Wine blocks and ignores signals its children must not inherit.
int Spawn(const std::string& command, const char* outputPath, bool ownSession)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (ownSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, flags);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string line = "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; " + command;
    const char* argv[] = { "/bin/sh", "-c", line.c_str(), NULL };
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", &actions, &attributes, (char* const*)argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Wine may reap our children itself: a lost child counts as ended.
int WaitFor(int pid, int timeoutMs)
{
    for (int waited = 0;; waited += 10) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno == ECHILD)
            return kill(pid, 0) == 0 ? -2 : -1;
        if (waited >= timeoutMs)
            return -2;
        usleep(10000);
    }
}

}  // namespace

int RunHostCommand(const std::string& command, std::string* output)
{
    char path[] = "/tmp/vexaro-ssh-run-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    close(fd);
    int pid = Spawn(command, path, false);
    int status = pid > 0 ? WaitFor(pid, 120000) : -1;
    if (output)
        ReadHostFile(path, output);
    unlink(path);
    return status;
}

int StartHostCommand(const std::string& command, const std::string& logPath)
{
    return Spawn(command, logPath.c_str(), true);
}

bool HostProcessAlive(int pid)
{
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
        return false;
    return kill(pid, 0) == 0;
}

void StopHostCommand(int pid)
{
    if (pid <= 0)
        return;
    kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    if (WaitFor(pid, 5000) == -2) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        WaitFor(pid, 5000);
    }
}

std::string MakeHostTempDir(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    char* made = mkdtemp(&pattern[0]);
    if (!made)
        return std::string();
    chmod(made, 0755);
    return made;
}

void RemoveHostTree(const std::string& path)
{
    if (path.size() > 5 && path.compare(0, 5, "/tmp/") == 0)
        RunHostCommand("rm -rf " + ShellQuote(path));
}

bool ReadHostFile(const std::string& path, std::string* text)
{
    text->clear();
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        text->append(buffer, n);
    fclose(file);
    return true;
}

bool WriteHostFile(const std::string& path, const std::string& text, int mode)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    fclose(file);
    chmod(path.c_str(), (mode_t)mode);
    return ok;
}

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string WindowsPathOf(const std::string& unixPath)
{
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}
