// Starts Pebble and pebble-challtestsrv on 127.0.0.1 for one test program, with
// a throwaway TLS root and a "localhost" certificate made here, and stops them
// (by pid, in bounded time). POSIX only: the native tests and the Wine script
// test's driver run on Linux.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace acmetest {

struct PebbleOptions {
  bool noNonceRejection = false;  // PEBBLE_WFE_NONCEREJECT=0; Pebble's default rejects 5%
};

class PebbleEnv {
 public:
  ~PebbleEnv() { Stop(); }
  bool Start(int httpPort, std::string& error, const PebbleOptions& options = {});
  void Stop();

  std::string dir;          // work folder
  std::string tlsRoot;      // PEM of the throwaway root that signed Pebble's "localhost" certificate
  std::string directory;    // https://localhost:PORT/dir
  std::string management;   // https://localhost:PORT
  std::string setTxtURL;    // http://127.0.0.1:PORT/set-txt
  int dnsPort = 0;

 private:
  void StopServers();
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
              const std::string& log);
  pid_t pebble_ = -1, challtestsrv_ = -1;
};

int FreePort();
std::vector<int> FreePorts(size_t n);  // n different ports
bool WaitForPort(int port, int timeoutMs);
// Runs a shell command; its exit status (and output in *out when given).
int RunCommand(const std::string& cmd, std::string* out = nullptr);

}  // namespace acmetest
