// What drawing leaves in the heap goes back once the windows rest
// (shell/heap.h): each frame a window shows is noted, and a check waits for
// the rest to be long enough.
#include "shell/gtk/gtk_platform.h"

namespace shell::gtk {

void gtk_platform::window_drew() {
  rest_.drew(drawing_rest::clock::now());
  if (!rest_check_) check_rest_in(drawing_rest_period);
}

void gtk_platform::check_rest_in(std::chrono::milliseconds wait) {
  rest_check_ = g_timeout_add_full(
      G_PRIORITY_LOW, static_cast<guint>(wait.count()),
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<gtk_platform*>(data);
        self->rest_check_ = 0;
        auto left = self->rest_.wait(drawing_rest::clock::now());
        if (!left) return G_SOURCE_REMOVE;
        if (left->count() > 0) {
          self->check_rest_in(*left);
        } else {
          hand_back_free_heap();
          self->rest_.handed_back();
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

}  // namespace shell::gtk
