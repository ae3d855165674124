// Host programs and files for the SSH tests, reached from the Unix side of
// the Wine process: peers are started with a process id and stopped by it.
// Free of Windows headers, like its source.
#pragma once
#include <string>

// Runs "/bin/sh -c command", waits, returns its exit status (-1 when it
// could not run); its standard output, when asked for, in *output.
int RunHostCommand(const std::string& command, std::string* output = nullptr);

// Starts "/bin/sh -c command" in a session of its own with its output in
// logPath; the process id, or -1.
int StartHostCommand(const std::string& command, const std::string& logPath);
// Ends the process and its group, waiting for it.
void StopHostCommand(int pid);
bool HostProcessAlive(int pid);

// A new folder under /tmp, mode 0755.
std::string MakeHostTempDir(const char* prefix);
void RemoveHostTree(const std::string& path);
bool ReadHostFile(const std::string& path, std::string* text);
bool WriteHostFile(const std::string& path, const std::string& text, int mode = 0600);
std::string ShellQuote(const std::string& text);

// The host path as Wine's drive Z: shows it.
std::string WindowsPathOf(const std::string& unixPath);
