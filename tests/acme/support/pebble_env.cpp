/*
 * Makes throwaway certificates, starts Pebble and its challenge test server as child processes on
 * free loopback ports, and waits until they accept connections. Start fills in the URLs only after
 * the ports answer, and tries again with other ports if a server ended by itself. Stop ends and
 * reaps both children, then removes the work folder. A process id of -1 marks a server that is not
 * running, which makes repeated stops harmless.
 */
#include "pebble_env.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace acmetest {

std::vector<int> FreePorts(size_t n) {
  // The sockets stay bound until every port is chosen, so that the ports differ.
  std::vector<int> sockets, ports;
  for (size_t i = 0; i < n; ++i) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, so the system chooses one and getsockname tells which.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    sockets.push_back(s);
    ports.push_back(ntohs(a.sin_port));
  }
  for (int s : sockets) close(s);
  return ports;
}

int FreePort() { return FreePorts(1)[0]; }

bool WaitForPort(int port, int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    // Each try needs a new socket, since POSIX leaves the state of one unspecified after a failed
    // connect.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int RunCommand(const std::string& cmd, std::string* out) {
  // The parentheses make the redirection cover the whole command: in "a && b" the error output of
  // a is caught too.
  FILE* p = popen(("(" + cmd + ") 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int rc = pclose(p);
  if (out) *out = text;
  // A command ended by a signal gives -1, the same as a failed popen.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

pid_t PebbleEnv::Spawn(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& log) {
  // A failed fork returns -1 to the caller, which StopServers passes over.
  pid_t pid = fork();
  if (pid == 0) {
    // Each start empties the log. If it cannot be opened, the child keeps the parent's output
    // streams.
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    // Reached only when execvp failed. _exit skips the parent's exit handlers and buffered output,
    // which the child has copies of; 127 is the shell's status for a command not found.
    _exit(127);
  }
  return pid;
}

bool PebbleEnv::Start(int httpPort, std::string& error, const PebbleOptions& options) {
  // mkdtemp writes the chosen name into this array, so it cannot be a string constant.
  char tmpl[] = "/tmp/vr-pebble-XXXXXX";
  if (!mkdtemp(tmpl)) {
    error = "mkdtemp failed";
    return false;
  }
  // Set before anything else can fail, so that Stop removes the folder after a failed start as
  // well.
  dir = tmpl;
  tlsRoot = dir + "/tls-root.pem";
  // The steps are joined by &&, so the first failure gives the exit status. The root signs a
  // certificate whose alternative name is localhost, the host name in the directory and management
  // URLs.
  const std::string certs =
      "cd " + dir +
      " && openssl req -x509 -newkey rsa:2048 -nodes -keyout tls-root.key -out tls-root.pem -days 2 -subj '/CN=Vantorel test TLS root'"
      " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign"
      " && openssl req -newkey rsa:2048 -nodes -keyout localhost.key -out localhost.csr -subj /CN=localhost"
      " && printf 'subjectAltName=DNS:localhost\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > ext.cnf"
      " && openssl x509 -req -in localhost.csr -CA tls-root.pem -CAkey tls-root.key -CAcreateserial -out localhost.pem -days 2"
      " -extfile ext.cnf";
  std::string out;
  if (RunCommand(certs, &out) != 0) {
    error = "making the TLS certificates failed: " + out;
    return false;
  }
  // The ports are chosen free and handed to the servers, which bind them a moment later:
  // meanwhile another process may take one (any outgoing connection of a test running beside
  // this one gets a port of the same range). A server that cannot bind its port ends at once;
  // then both are started again on other ports.
  int port = 0, mgmt = 0, chalMgmt = 0;
  for (int attempt = 1;; ++attempt) {
    // In order: Pebble's listener, its management, the challenge server's management, DNS, and
    // Pebble's tlsPort.
    const std::vector<int> ports = FreePorts(5);
    port = ports[0], mgmt = ports[1], chalMgmt = ports[2], dnsPort = ports[3];
    std::ofstream(dir + "/pebble.json") << "{\"pebble\":{\"listenAddress\":\"127.0.0.1:" << port
                                        << "\",\"managementListenAddress\":\"127.0.0.1:" << mgmt << "\",\"certificate\":\"" << dir
                                        << "/localhost.pem\",\"privateKey\":\"" << dir << "/localhost.key\",\"httpPort\":" << httpPort
                                        << ",\"tlsPort\":" << ports[4]
                                        << ",\"ocspResponderURL\":\"\",\"externalAccountBindingRequired\":false}}";
    challtestsrv_ = Spawn("pebble-challtestsrv",
                          {"-management", "127.0.0.1:" + std::to_string(chalMgmt), "-dns01", "127.0.0.1:" + std::to_string(dnsPort),
                           "-http01", "", "-https01", "", "-tlsalpn01", "", "-defaultIPv4", "127.0.0.1", "-defaultIPv6", ""},
                          {}, dir + "/challtestsrv.log");
    std::map<std::string, std::string> env{{"PEBBLE_VA_NOSLEEP", "1"}};
    if (options.noNonceRejection) env["PEBBLE_WFE_NONCEREJECT"] = "0";
    pebble_ = Spawn("pebble", {"-config", dir + "/pebble.json", "-dnsserver", "127.0.0.1:" + std::to_string(dnsPort)}, env,
                    dir + "/pebble.log");
    // A failed wait skips the ones after it, so one attempt waits 30 seconds at most.
    if (WaitForPort(port, 20000) && WaitForPort(mgmt, 5000) && WaitForPort(chalMgmt, 5000)) break;
    bool ended = false;
    for (pid_t* p : {&pebble_, &challtestsrv_}) {
      int status;
      // WNOHANG only looks. A child found ended is reaped by this call, and its id is cleared so
      // that StopServers does not signal a number the system may have given away.
      if (*p > 0 && waitpid(*p, &status, WNOHANG) == *p) {
        ended = true;
        *p = -1;
      }
    }
    StopServers();
    // With both servers still running, a lost port is not the cause and other ports would not
    // help. Otherwise the third attempt is the last.
    if (!ended || attempt == 3) {
      std::string pebbleLog, challLog;
      RunCommand("tail -n 5 '" + dir + "/pebble.log'", &pebbleLog);
      RunCommand("tail -n 5 '" + dir + "/challtestsrv.log'", &challLog);
      error = "Pebble did not start (attempt " + std::to_string(attempt) + "); pebble: " + pebbleLog +
              "; pebble-challtestsrv: " + challLog;
      return false;
    }
  }
  directory = "https://localhost:" + std::to_string(port) + "/dir";
  management = "https://localhost:" + std::to_string(mgmt);
  setTxtURL = "http://127.0.0.1:" + std::to_string(chalMgmt) + "/set-txt";
  return true;
}

void PebbleEnv::Stop() {
  StopServers();
  // The empty check keeps a second Stop, such as the destructor's, from running rm again. Any
  // value of the variable keeps the folder.
  if (!dir.empty() && getenv("VR_KEEP_PEBBLE_DIR") == nullptr) RunCommand("rm -rf '" + dir + "'");
  dir.clear();
}

void PebbleEnv::StopServers() {
  for (pid_t* p : {&pebble_, &challtestsrv_}) {
    if (*p <= 0) continue;
    kill(*p, SIGTERM);
    int status;
    bool gone = false;
    // Up to 50 * 100 ms, so each server has about 5 seconds to end before SIGKILL. The waitpid
    // after that blocks until the child is reaped.
    for (int i = 0; i < 50 && !gone; ++i) {
      gone = waitpid(*p, &status, WNOHANG) == *p;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!gone) {
      kill(*p, SIGKILL);
      waitpid(*p, &status, 0);
    }
    *p = -1;
  }
}

}  // namespace acmetest
