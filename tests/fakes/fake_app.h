#pragma once
// An AppContext wired to test doubles and a small task runtime, plus helpers
// to invoke a command and wait for its one answer.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/api/app_context.h"
#include "host/api/invocation.h"
#include "host/api/manifest_types.h"
#include "tests/fakes/fake_dialogs.h"
#include "tests/fakes/fake_process_runner.h"
#include "tests/fakes/fake_tray_icon.h"
#include "tests/fakes/recording_event_bus.h"
#include "tests/fakes/recording_window_host.h"

namespace varu::testing {

// Collects the answers of one invocation; counts them, so a second answer shows.
class AnswerBox {
 public:
  Responder responder() {
    return Responder([state = state_](Outcome outcome) {
      std::lock_guard lock(state->mutex);
      state->outcomes.push_back(std::move(outcome));
      state->threads.push_back(std::this_thread::get_id());
      state->changed.notify_all();
    });
  }
  // The first answer, or nothing when none came within `timeout`.
  std::optional<Outcome> wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(state_->mutex);
    if (!state_->changed.wait_for(lock, timeout, [&] { return !state_->outcomes.empty(); })) return std::nullopt;
    return state_->outcomes.front();
  }
  std::size_t count() {
    std::lock_guard lock(state_->mutex);
    return state_->outcomes.size();
  }
  // The thread that gave the first answer (a default id when none came).
  std::thread::id answer_thread() {
    std::lock_guard lock(state_->mutex);
    return state_->threads.empty() ? std::thread::id{} : state_->threads.front();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Outcome> outcomes;
    std::vector<std::thread::id> threads;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

struct FakeApp {
  ApplicationManifest manifest;
  RecordingWindowHost windows;
  RecordingEventBus events;
  FakeDialogs dialogs;
  FakeProcessRunner processes;
  FakeTrayIcon tray{"main"};
  std::vector<std::string> argv{"/usr/bin/varu-notes"};
  std::vector<int> exit_requests;
  TaskRuntime tasks{4};  // last: its workers stop before the doubles go
  AppContext context;

  FakeApp() {
    manifest.identifier = "com.divaverir.varunotes";
    manifest.name = "Varu Notes";
    manifest.version = "0.1.0";
    context.manifest = &manifest;
    context.windows = &windows;
    context.events = &events;
    context.dialogs = &dialogs;
    context.processes = &processes;
    context.tasks = &tasks;
    context.tray_by_id = [this](std::string_view id) -> TrayIcon* { return id == tray.id() ? &tray : nullptr; };
    context.request_exit = [this](int status) {
      exit_requests.push_back(status);
      return true;
    };
    context.arguments = [this] { return argv; };
  }
  FakeApp(const FakeApp&) = delete;
  FakeApp& operator=(const FakeApp&) = delete;
};

inline Invocation make_invocation(std::string name, InvocationBody body, AnswerBox& box,
                                  std::string window_label = "main") {
  return Invocation{std::move(name), std::move(body), box.responder(), std::move(window_label)};
}

}  // namespace varu::testing
