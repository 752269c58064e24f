// Threads with a name and a stack size of their own, whose fatal errors are
// reported to whoever joins them instead of ending the process.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <pthread.h>

#include "shell/error.h"

namespace shell {

namespace detail {
struct thread_start {
  std::string name;
  std::function<void()> body;
  bool ended_by_fatal_error = false;
};
// Returns the native handle, or an errno value on failure.
std::expected<pthread_t, int> start_thread(std::size_t stack_size, thread_start* start);
void join_thread(pthread_t handle);
}  // namespace detail

struct ended_by_fatal_error {};

template <class T>
class named_thread {
public:
  named_thread(named_thread&&) noexcept = default;
  named_thread& operator=(named_thread&&) noexcept = default;
  ~named_thread() = default;  // a thread that is never joined is left to the process

  // Waits for the thread; its result, or word that a fatal error ended it.
  std::expected<T, ended_by_fatal_error> join() && {
    detail::join_thread(handle_);
    if (state_->start.ended_by_fatal_error || !state_->value) return std::unexpected(ended_by_fatal_error{});
    return std::move(*state_->value);
  }

private:
  struct state {
    detail::thread_start start;
    std::optional<T> value;
  };
  named_thread(pthread_t handle, std::unique_ptr<state> s) : handle_(handle), state_(std::move(s)) {}

  pthread_t handle_;
  std::unique_ptr<state> state_;

  template <class F>
  friend auto spawn_named_thread(std::string name, std::size_t stack_size, F body)
      -> std::expected<named_thread<std::invoke_result_t<F>>, int>;
};

// Starts `body` on a new thread called `name` with a stack of `stack_size`
// bytes. Fails with the system's error number.
template <class F>
auto spawn_named_thread(std::string name, std::size_t stack_size, F body)
    -> std::expected<named_thread<std::invoke_result_t<F>>, int> {
  using T = std::invoke_result_t<F>;
  auto s = std::make_unique<typename named_thread<T>::state>();
  auto* raw = s.get();
  s->start.name = std::move(name);
  s->start.body = [raw, body = std::move(body)]() mutable { raw->value.emplace(body()); };
  auto handle = detail::start_thread(stack_size, &s->start);
  if (!handle) return std::unexpected(handle.error());
  return named_thread<T>(*handle, std::move(s));
}

}  // namespace shell
