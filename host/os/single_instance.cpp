#include "host/os/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace varu {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.sock";
constexpr std::size_t kLongestRequest = 1024;
constexpr guint kClientTimeoutMs = 5000;

std::string errno_text() { return std::strerror(errno); }

// The socket's address. A folder path too long for an address is reached
// through a descriptor of the folder that the address names instead.
struct SocketAddress {
  sockaddr_un address{};
  socklen_t length = 0;
  UniqueFd folder;
  const char* path() const { return address.sun_path; }
};

std::optional<SocketAddress> socket_address(const fs::path& folder) {
  SocketAddress out;
  out.address.sun_family = AF_UNIX;
  std::string path = (folder / kSocketName).string();
  if (path.size() >= sizeof out.address.sun_path) {
    out.folder = UniqueFd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!out.folder) return std::nullopt;
    path = "/proc/self/fd/" + std::to_string(out.folder.get()) + "/" + kSocketName;
  }
  std::memcpy(out.address.sun_path, path.c_str(), path.size() + 1);
  out.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return out;
}

// The lock holder's socket; none when it cannot be made (later starts then
// find nobody to answer them and say so).
UniqueFd listening_socket(const fs::path& folder) {
  auto address = socket_address(folder);
  if (!address) return {};
  // Whatever socket file is there was left by a copy that has ended: this
  // process holds the lock.
  unlink(address->path());
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return {};
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) return {};
  chmod(address->path(), 0600);
  if (listen(fd.get(), 16) != 0) return {};
  return fd;
}

struct Busy {};

std::variant<InstanceLock, Busy, Unguarded> try_lock(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Unguarded{"cannot create " + folder.string() + ": " + ec.message()};
  const fs::path path = folder / kLockName;
  // Close-on-exec: a helper process that outlived this one must not keep
  // the lock for it.
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return Unguarded{"cannot open " + path.string() + ": " + errno_text()};
  while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Busy{};
    return Unguarded{"cannot lock " + path.string() + ": " + errno_text()};
  }
  return InstanceLock(std::move(fd), listening_socket(folder));
}

// Sends the request to the lock holder and waits until `deadline` for its
// "ok". False when nobody listens, the holder ends or closes without it,
// or the time is up.
bool send_request(const fs::path& folder, const std::string& request, Clock::time_point deadline) {
  const auto address = socket_address(folder);
  if (!address) return false;
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) return false;
  const std::string line = request + "\n";
  for (std::size_t sent = 0; sent < line.size();) {
    const ssize_t n = send(fd.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  std::string answer;
  while (answer.find('\n') == std::string::npos && answer.size() < kLongestRequest) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd.get(), POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[64];
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer.substr(0, answer.find('\n')) == "ok";
}

// One later start's connection, served on the lock holder's context.
struct Client {
  UniqueFd fd;
  std::string buffer;
  std::shared_ptr<std::function<bool(const std::string&)>> handle;
  GSource* watch = nullptr;
  GSource* timer = nullptr;
  bool done = false;

  void finish() {
    if (done) return;
    done = true;
    g_source_destroy(watch);
    g_source_destroy(timer);
    fd.reset();
  }

  void on_readable() {
    char chunk[256];
    const ssize_t n = read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) return finish();  // ended without a whole request
    buffer.append(chunk, static_cast<std::size_t>(n));
    const auto end = buffer.find('\n');
    if (end == std::string::npos) {
      if (buffer.size() > kLongestRequest) finish();
      return;
    }
    // A start that gave up waiting has closed its end; its request waited in
    // the queue and is no longer wanted.
    pollfd peer{fd.get(), POLLRDHUP, 0};
    const bool gone = poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR));
    if (!gone && (*handle)(buffer.substr(0, end))) send(fd.get(), "ok\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT);
    finish();
  }
};

using ClientRef = std::shared_ptr<Client>;

void attach_client(UniqueFd fd, std::shared_ptr<std::function<bool(const std::string&)>> handle,
                   GMainContext* context) {
  auto client = std::make_shared<Client>();
  const int raw = fd.get();
  client->fd = std::move(fd);
  client->handle = std::move(handle);
  const auto drop = [](gpointer data) { delete static_cast<ClientRef*>(data); };

  client->watch = g_unix_fd_source_new(raw, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
  g_source_set_callback(
      client->watch,
      G_SOURCE_FUNC(+[](gint, GIOCondition, gpointer data) -> gboolean {
        auto& c = **static_cast<ClientRef*>(data);
        if (!c.done) c.on_readable();
        return c.done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      }),
      new ClientRef(client), drop);

  // A start that connects and then says nothing is let go.
  client->timer = g_timeout_source_new(kClientTimeoutMs);
  g_source_set_callback(
      client->timer,
      [](gpointer data) -> gboolean {
        (*static_cast<ClientRef*>(data))->finish();
        return G_SOURCE_REMOVE;
      },
      new ClientRef(client), drop);

  g_source_attach(client->watch, context);
  g_source_attach(client->timer, context);
  // The context holds both sources now; each is destroyed by finish().
  g_source_unref(client->watch);
  g_source_unref(client->timer);
}

struct Server {
  std::shared_ptr<std::function<bool(const std::string&)>> handle;
  GMainContext* context;
};

gboolean on_connection(gint listening, GIOCondition, gpointer data) {
  const auto* server = static_cast<Server*>(data);
  for (;;) {
    UniqueFd fd(accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: none is waiting; anything else: try at the next wake
    }
    attach_client(std::move(fd), server->handle, server->context);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : lock_(std::move(other.lock_)), socket_(std::move(other.socket_)), source_(std::exchange(other.source_, nullptr)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    stop_serving();
    lock_ = std::move(other.lock_);
    socket_ = std::move(other.socket_);
    source_ = std::exchange(other.source_, nullptr);
  }
  return *this;
}

InstanceLock::~InstanceLock() { stop_serving(); }

void InstanceLock::stop_serving() {
  if (!source_) return;
  g_source_destroy(source_);
  g_source_unref(std::exchange(source_, nullptr));
}

void InstanceLock::serve(std::function<bool(const std::string& request)> handle, GMainContext* context) {
  stop_serving();
  if (!socket_) return;
  source_ = g_unix_fd_source_new(socket_.get(), G_IO_IN);
  g_source_set_callback(source_, G_SOURCE_FUNC(on_connection),
                        new Server{std::make_shared<std::function<bool(const std::string&)>>(std::move(handle)), context},
                        [](gpointer data) { delete static_cast<Server*>(data); });
  g_source_attach(source_, context);
}

InstanceClaim claim_instance(const fs::path& folder, const std::string& request, std::chrono::milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    auto attempt = try_lock(folder);
    if (auto* lock = std::get_if<InstanceLock>(&attempt)) return std::move(*lock);
    if (auto* unguarded = std::get_if<Unguarded>(&attempt)) return std::move(*unguarded);
    if (send_request(folder, request, deadline)) return HandedOver{};
    if (Clock::now() >= deadline) return NoAnswer{};
    // Not listening yet, or ending: look again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace varu
