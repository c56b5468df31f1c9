#pragma once
// The real executable started by WebKitWebDriver with --automation, on a
// display and home folder of the test's choosing, and a few W3C WebDriver
// commands spoken over plain HTTP: run a script in the current page, switch
// window, answer a script dialog.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/json.h"
#include "tests/support/child_process.h"

namespace varu::testing {

struct HttpReply {
  int status = 0;  // 0 when the driver could not be reached
  Json body;
};

inline int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

// One request on a connection of its own; waits at most `timeout` for the answer.
inline HttpReply http_request(int port, const std::string& method, const std::string& path, const std::string& body,
                              std::chrono::seconds timeout = std::chrono::seconds(60)) {
  HttpReply reply;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return reply;
  timeval limit{static_cast<time_t>(timeout.count()), 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return reply;
  }
  const std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                              "Content-Type: application/json; charset=utf-8\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string raw;
  char buffer[8192];
  std::optional<std::size_t> expected;  // total length once the header is read
  for (;;) {
    if (expected && raw.size() >= *expected) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    raw.append(buffer, static_cast<std::size_t>(n));
    if (!expected) {
      const auto end = raw.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      std::string header = raw.substr(0, end);
      for (auto& c : header) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const auto at = header.find("content-length:");
      if (at != std::string::npos) expected = end + 4 + std::stoul(header.substr(at + 15));
    }
  }
  close(fd);
  if (raw.rfind("HTTP/1.", 0) != 0 || raw.size() < 12) return reply;
  reply.status = std::atoi(raw.c_str() + 9);
  const auto end = raw.find("\r\n\r\n");
  if (end != std::string::npos) reply.body = Json::parse(raw.substr(end + 4), nullptr, false);
  return reply;
}

inline std::vector<pid_t> child_pids(pid_t parent) {
  std::vector<pid_t> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_text(entry.path() / "stat");
    const auto close_paren = stat.rfind(')');
    if (close_paren == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close_paren + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
      out.push_back(std::stoi(name));
  }
  return out;
}

// Whether the process has ended: gone, or a zombie its parent has not reaped yet.
inline bool has_ended(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const auto close_paren = stat.rfind(')');
  return close_paren == std::string::npos || (stat.size() > close_paren + 2 && stat[close_paren + 2] == 'Z');
}

class WebDriverSession {
 public:
  // Starts the driver with `env` laid over this process's environment (an
  // empty value removes a variable) and opens a session on `executable`
  // started with --automation and `args`. The program's outputs go to the
  // driver's, captured in `output_dir`.
  WebDriverSession(const std::string& executable, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, const std::filesystem::path& output_dir)
      : port_(free_port()) {
    driver_ = std::make_unique<ChildProcess>("/usr/bin/WebKitWebDriver",
                                             std::vector<std::string>{"--port=" + std::to_string(port_)}, env,
                                             output_dir);
    if (!driver_->started()) return;
    bool listening = false;
    for (int i = 0; i < 100 && !listening; ++i) {
      listening = http_request(port_, "GET", "/status", "").status == 200;
      if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!listening) return;
    Json program_args = Json::array({"--automation"});
    for (const auto& a : args) program_args.push_back(a);
    const Json capabilities = {
        {"capabilities",
         {{"alwaysMatch",
           {{"browserName", "Varu Notes"},
            {"webkitgtk:browserOptions", {{"binary", executable}, {"args", program_args}}}}}}}};
    const HttpReply created = http_request(port_, "POST", "/session", dump_json(capabilities));
    if (created.status != 200) {
      error_ = dump_json(created.body);
      return;
    }
    session_ = created.body["value"].value("sessionId", "");
    for (int i = 0; i < 50 && program_ <= 0; ++i) {
      const auto kids = child_pids(driver_->pid());
      if (!kids.empty()) program_ = kids.front();
      else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  ~WebDriverSession() {
    if (program_ > 0) kill(program_, SIGKILL);
    // The driver's group holds the program's web and network processes too.
  }

  WebDriverSession(const WebDriverSession&) = delete;
  WebDriverSession& operator=(const WebDriverSession&) = delete;

  bool ready() const { return !session_.empty() && program_ > 0; }
  const std::string& error() const { return error_; }
  pid_t program_pid() const { return program_; }
  ChildProcess& driver() { return *driver_; }

  // A WebDriver command of this session; `path` follows "/session/{id}".
  HttpReply command(const std::string& method, const std::string& path, const Json& body = Json::object()) {
    return http_request(port_, method, "/session/" + session_ + path, method == "GET" ? "" : dump_json(body));
  }

  // Runs `script` (a function body) in the current page: its value, or the
  // driver's error object.
  HttpReply execute(const std::string& script, const Json& args = Json::array()) {
    return command("POST", "/execute/sync", Json{{"script", script}, {"args", args}});
  }
  // The same with the callback as the last argument.
  HttpReply execute_async(const std::string& script, const Json& args = Json::array()) {
    return command("POST", "/execute/async", Json{{"script", script}, {"args", args}});
  }

  std::vector<std::string> window_handles() {
    std::vector<std::string> out;
    const HttpReply reply = command("GET", "/window/handles");
    if (reply.status == 200 && reply.body["value"].is_array())
      for (const auto& handle : reply.body["value"]) out.push_back(handle.get<std::string>());
    return out;
  }

  bool switch_to(const std::string& handle) {
    return command("POST", "/window", Json{{"handle", handle}}).status == 200;
  }

  std::string current_url() {
    const HttpReply reply = command("GET", "/url");
    return reply.status == 200 && reply.body["value"].is_string() ? reply.body["value"].get<std::string>() : "";
  }

 private:
  int port_ = 0;
  std::unique_ptr<ChildProcess> driver_;
  std::string session_;
  std::string error_;
  pid_t program_ = -1;
};

}  // namespace varu::testing
