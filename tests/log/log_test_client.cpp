// A process that sets up the log as asked and logs from several threads, for
// the tests that look at a whole process's output (console, file, DLT).
//   log_test_client MODES DIR THREADS RECORDS [exit-while-logging | hold]
// MODES is a comma-separated subset of console,file,remote. Each thread t
// logs "thread t record n" for n = 0 .. RECORDS-1 at info level; then the
// main thread logs "done" at error level. With exit-while-logging the threads
// go on logging until the process ends, and main returns (without "done") as
// soon as every thread has logged RECORDS records: the exit handlers run while
// the threads still log. With hold the process waits after "done" until it is
// ended from outside, or until SIGUSR1, on which it logs "again" RECORDS times
// and returns.
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "ara/log/logging.h"

namespace {

ara::log::LogMode ParseModes(const std::string& text) {
  auto modes = static_cast<ara::log::LogMode>(0);
  const std::pair<const char*, ara::log::LogMode> names[] = {{"console", ara::log::LogMode::kConsole},
                                                             {"file", ara::log::LogMode::kFile},
                                                             {"remote", ara::log::LogMode::kRemote}};
  for (const auto& name : names) {
    if (text.find(name.first) != std::string::npos) {
      modes = modes | name.second;
    }
  }
  return modes;
}

}  // namespace

int main(int argc, char** argv) {
  const bool exitWhileLogging = argc == 6 && std::strcmp(argv[5], "exit-while-logging") == 0;
  const bool hold = argc == 6 && std::strcmp(argv[5], "hold") == 0;
  if (argc != 5 && !exitWhileLogging && !hold) {
    std::cerr << "usage: log_test_client MODES DIR THREADS RECORDS [exit-while-logging | hold]\n";
    return 2;
  }
  const int threads = std::atoi(argv[3]);
  const int records = std::atoi(argv[4]);
  // Blocked before the log starts any thread, so that only the wait below takes it.
  sigset_t wakeUp;
  sigemptyset(&wakeUp);
  sigaddset(&wakeUp, SIGUSR1);
  if (hold) {
    pthread_sigmask(SIG_BLOCK, &wakeUp, nullptr);
  }
  ara::log::InitLogging("DPC", "log test client", ara::log::LogLevel::kVerbose, ParseModes(argv[1]), argv[2]);
  ara::log::Logger& log = ara::log::CreateLogger("main", "test client context", ara::log::LogLevel::kVerbose);

  if (exitWhileLogging) {
    // Not joined: they still log while main returns.
    static std::atomic<int> logged{0};
    for (int t = 0; t < threads; ++t) {
      std::thread([&log, t, records] {
        for (int n = 0;; ++n) {
          log.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__))
              << "thread " << t << " record " << n;
          if (n + 1 == records) {
            ++logged;
          }
        }
      }).detach();
    }
    while (logged.load() < threads) {
      std::this_thread::yield();
    }
    return 0;
  }

  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&log, t, records] {
      for (int n = 0; n < records; ++n) {
        log.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__))
            << "thread " << t << " record " << n;
      }
    });
  }
  for (auto& worker : workers) {
    worker.join();
  }
  log.LogError(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__)) << "done";
  if (hold) {
    int received = 0;
    while (sigwait(&wakeUp, &received) != 0) {
    }
    for (int n = 0; n < records; ++n) {
      log.LogInfo(ara::log::SourceLocation::Current(__FILE__, __func__, __LINE__)) << "again";
    }
  }
  return 0;
}
