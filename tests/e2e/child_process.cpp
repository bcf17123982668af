/*
 * Runs a program with fork and exec under a merged environment, a working folder and an optional
 * log file, then follows it by pid. Reap is where the exit status is collected; Running, WaitExit
 * and Stop go through it, and m_bExited keeps a reaped pid from being waited on again. Stop, also
 * called by the destructor, sends SIGTERM, waits three seconds, then sends SIGKILL and blocks
 * until reaped.
 */
#include "tests/e2e/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

// The part before the first '='; an entry without '=' is its own name.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         const std::string& workDir, const std::string& logPath, int keepFd) {
  // m_pid is never cleared, so each object starts at most one program.
  if (argv.empty() || m_pid > 0) return false;
  // Everything the child needs is built before the fork: after it only async-safe calls.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    // An inherited entry is dropped when a given entry has the same name; the given ones follow,
    // so DISPLAY=:99 given replaces any inherited DISPLAY.
    for (const std::string& mine : environment) replaced |= NameOf(mine) == NameOf(*e);
    if (!replaced) env.emplace_back(*e);
  }
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // O_CLOEXEC keeps the log descriptor itself out of the program; the dup2 copies on 1 and 2 do
  // not carry that flag and stay open.
  const int log = logPath.empty() ? -1 : open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

  const pid_t pid = fork();
  if (pid < 0) {
    if (log >= 0) close(log);
    return false;
  }
  if (pid == 0) {
    // Exit code 126 means the folder change failed, 127 that neither exec call started the
    // program.
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    // Clearing the descriptor flags drops close-on-exec, so `keepFd` survives the exec.
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    execve(args[0], args.data(), envp.data());
    // A bare program name is looked up on the PATH.
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (log >= 0) close(log);
  m_pid = pid;
  m_bExited = false;
  return true;
}

bool ChildProcess::Reap(bool block) {
  if (m_pid <= 0 || m_bExited) return m_bExited;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child runs and the status stays unread.
  const pid_t r = waitpid(m_pid, &status, block ? 0 : WNOHANG);
  if (r == m_pid) {
    m_bExited = true;
    m_nStatus = status;
  }
  return m_bExited;
}

bool ChildProcess::Running() { return m_pid > 0 && !Reap(false); }

bool ChildProcess::WaitExit(int timeoutMs, int* exitCode, bool* signalled) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Polls every 20 ms instead of blocking, so the timeout can end the wait.
  while (!Reap(false)) {
    if (m_pid <= 0 || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (signalled) *signalled = WIFSIGNALED(m_nStatus);
  if (!WIFEXITED(m_nStatus)) return false;
  if (exitCode) *exitCode = WEXITSTATUS(m_nStatus);
  return true;
}

int ChildProcess::Signal() const { return m_bExited && WIFSIGNALED(m_nStatus) ? WTERMSIG(m_nStatus) : 0; }

void ChildProcess::Stop() {
  if (m_pid <= 0 || Reap(false)) return;
  kill(m_pid, SIGTERM);
  WaitExit(3000, nullptr);
  if (!m_bExited) {
    kill(m_pid, SIGKILL);
    Reap(true);
  }
}
