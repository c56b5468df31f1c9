// One running copy per folder: the lock, the hand-over of a later start's
// request, and the lock left behind by a copy that was killed.
#include "host/os/single_instance.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace varu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A lock that serves its requests on a main loop of its own thread, as the
// running program serves them on its event loop.
class ServedLock {
 public:
  // The handler appends each request under mutex_ and returns answer_ as its reply to the claiming
  // copy. The test thread reads the list through requests() while the loop thread writes it. serve
  // is handed context_, the same context that the loop on thread_ runs. The thread makes context_
  // its thread default for as long as the loop runs.
  ServedLock(InstanceLock lock, bool answer = true) : lock_(std::move(lock)), answer_(answer) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    lock_.serve(
        [this](const std::string& request) {
          std::lock_guard guard(mutex_);
          requests_.push_back(request);
          // The ending-copy test passes false here. The claim then keeps waiting and takes the
          // lock once this copy is destroyed.
          return answer_.load();
        },
        context_);
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  ~ServedLock() {
    // The quit is queued onto context_, so the loop thread stops its own loop. join then
    // guarantees that no handler is still running when lock_ is replaced.
    g_main_context_invoke(context_, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; }, loop_);
    thread_.join();
    lock_ = InstanceLock(UniqueFd(), UniqueFd());  // stops serving while the context still exists
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  // Returns a copy taken under the mutex, so the caller gets a snapshot that the loop thread
  // cannot change afterwards.
  std::vector<std::string> requests() {
    std::lock_guard guard(mutex_);
    return requests_;
  }

 private:
  InstanceLock lock_;
  // Atomic because the handler reads it on the loop thread.
  std::atomic<bool> answer_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  // Guards requests_, which the loop thread appends to and requests() copies.
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// Each test gets a fresh directory. folder lies two levels below it and is not created here, so
// claim_instance has to make it.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/varu-instance-XXXXXX";
    root = mkdtemp(pattern);
    folder = root / "config" / "app";
  }
  // remove_all also takes away the lock and socket files left in folder.
  void TearDown() override { fs::remove_all(root); }

  // Claims with the request "first" and a one-second wait. On any other outcome it records a
  // failure but returns an empty lock, so the test can go on.
  static InstanceLock take(const fs::path& where) {
    auto claim = claim_instance(where, "first", 1s);
    if (!std::holds_alternative<InstanceLock>(claim)) ADD_FAILURE() << "the folder's lock was not taken";
    return std::holds_alternative<InstanceLock>(claim) ? std::move(std::get<InstanceLock>(claim))
                                                       : InstanceLock(UniqueFd(), UniqueFd());
  }

  fs::path root, folder;
};

// Requests must arrive in the order sent. The second one shows that a request containing a space
// reaches the handler whole.
TEST_F(SingleInstanceTest, ALaterStartHandsItsRequestToTheRunningCopy) {
  ServedLock running(take(folder));
  EXPECT_TRUE(fs::exists(folder / "instance.lock"));
  // requests() is read straight after these claims. The test therefore relies on HandedOver coming
  // back only once the handler has recorded the request.
  for (const std::string request : {"activate", "autostart startup-id_TIME123"}) {
    SCOPED_TRACE(request);
    EXPECT_TRUE(std::holds_alternative<HandedOver>(claim_instance(folder, request, 5s)));
  }
  EXPECT_EQ(running.requests(), (std::vector<std::string>{"activate", "autostart startup-id_TIME123"}));
}

// The lock belongs to one folder: another folder gets its own InstanceLock, and the running copy
// receives nothing.
TEST_F(SingleInstanceTest, CopiesInOtherFoldersStayIndependent) {
  ServedLock running(take(folder));
  auto other = claim_instance(root / "other", "activate", 1s);
  EXPECT_TRUE(std::holds_alternative<InstanceLock>(other));
  EXPECT_TRUE(running.requests().empty());
}

// starting holds the lock but never serves. The first claim must therefore use its whole 400ms and
// return NoAnswer. The EXPECT_GE shows it did not give up early.
TEST_F(SingleInstanceTest, ACopyThatDoesNotAnswerIsWaitedForThenReported) {
  InstanceLock starting = take(folder);  // holds the lock, not yet serving
  const auto begun = std::chrono::steady_clock::now();
  EXPECT_TRUE(std::holds_alternative<NoAnswer>(claim_instance(folder, "activate", 400ms)));
  EXPECT_GE(std::chrono::steady_clock::now() - begun, 400ms);

  // Its request waits in the socket's queue until the copy serves.
  ServedLock* served = nullptr;
  // Serving starts 300ms into a claim allowed 5s, so this claim succeeds only if its request waits
  // queued until then.
  std::thread later([&] {
    std::this_thread::sleep_for(300ms);
    // served is written on this thread and read only after join, which orders the two accesses.
    served = new ServedLock(std::move(starting));
  });
  EXPECT_TRUE(std::holds_alternative<HandedOver>(claim_instance(folder, "activate", 5s)));
  later.join();
  // Only the second claim's request is expected. The one that timed out at 400ms is not delivered
  // once serving starts.
  EXPECT_EQ(served->requests(), std::vector<std::string>{"activate"});
  delete served;
}

// This copy answers false, as one that is shutting down. The claim keeps waiting until the copy is
// destroyed at 400ms, then takes the lock itself within its 5s.
TEST_F(SingleInstanceTest, ACopyThatIsEndingIsWaitedForAndThenReplaced) {
  auto ending = std::make_unique<ServedLock>(take(folder), /*answer=*/false);
  std::thread end([&] {
    std::this_thread::sleep_for(400ms);
    // reset runs ~ServedLock on this thread, releasing the lock while the main thread is still
    // inside claim_instance.
    ending.reset();
  });
  auto claim = claim_instance(folder, "activate", 5s);
  end.join();
  EXPECT_TRUE(std::holds_alternative<InstanceLock>(claim));
}

// A child process takes the lock and reports 'y' or 'n' over the pipe. It never serves, so the
// parent's claim gets NoAnswer. After SIGKILL the socket file stays, yet the next take must
// succeed, so the file's presence alone does not keep the folder locked.
TEST_F(SingleInstanceTest, ALockLeftByAKilledCopyDoesNotStopTheNextStart) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The result of write is discarded through (void)! to silence the unused-result warning. The
    // parent learns the outcome only from this one byte.
    auto claim = claim_instance(folder, "first", 1s);
    const char ok = std::holds_alternative<InstanceLock>(claim) ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    // pause keeps the child holding the lock until it is killed. _exit skips the atexit handlers
    // and stdio flushing inherited from the parent.
    pause();
    _exit(0);
  }
  // With the parent's write end closed, read returns 0 instead of blocking if the child dies
  // without writing.
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 'y');
  EXPECT_TRUE(std::holds_alternative<NoAnswer>(claim_instance(folder, "activate", 200ms)));

  kill(child, SIGKILL);
  // Reaping the child ensures it has fully exited and its descriptors are closed before the next
  // claim.
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(fs::exists(folder / "instance.sock"));  // left behind

  ServedLock next(take(folder));
  EXPECT_TRUE(std::holds_alternative<HandedOver>(claim_instance(folder, "activate", 5s)));
  EXPECT_EQ(next.requests(), std::vector<std::string>{"activate"});
}

// The 120-character component alone makes the socket's path longer than sun_path's 108 bytes on
// Linux. Handing over still has to work.
TEST_F(SingleInstanceTest, AFolderTooLongForASocketAddressStillHandsOver) {
  const fs::path deep = folder / std::string(120, 'd');
  ServedLock running(take(deep));
  EXPECT_TRUE(std::holds_alternative<HandedOver>(claim_instance(deep, "activate", 5s)));
  EXPECT_EQ(running.requests(), std::vector<std::string>{"activate"});
}

// A regular file stands where folder should be created, so the claim cannot guard the folder. Its
// reason must name the folder's path.
TEST_F(SingleInstanceTest, AFolderThatCannotBeMadeRunsUnguarded) {
  fs::create_directories(folder.parent_path());
  std::ofstream(folder) << "a file where the folder belongs";
  auto claim = claim_instance(folder, "activate", 1s);
  ASSERT_TRUE(std::holds_alternative<Unguarded>(claim));
  EXPECT_NE(std::get<Unguarded>(claim).reason.find(folder.string()), std::string::npos);
}

// The silent client holds a connection open without sending anything. The runaway one sends 4096
// bytes with no line end. Neither may count as a request or block the real one that follows.
TEST_F(SingleInstanceTest, ASilentOrRunawayClientDoesNotStopTheServing) {
  ServedLock running(take(folder));
  // One that connects and says nothing, and one that sends a line without end.
  const auto connect_raw = [&](const std::string& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts at sun_path's size; this folder's socket path is short enough to fit.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (folder / "instance.sock").c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (!bytes.empty()) (void)!write(fd, bytes.data(), bytes.size());
    return fd;
  };
  const int silent = connect_raw("");
  const int runaway = connect_raw(std::string(4096, 'x'));
  EXPECT_TRUE(std::holds_alternative<HandedOver>(claim_instance(folder, "activate", 5s)));
  EXPECT_EQ(running.requests(), std::vector<std::string>{"activate"});
  // Both raw clients stay connected until after the real claim has been served.
  close(silent);
  close(runaway);
}

}  // namespace
}  // namespace varu
