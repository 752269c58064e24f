// Owning references to GObjects.
#pragma once

#include <glib-object.h>

#include <memory>

namespace shell::gtk {

struct gobject_unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using gobject_ptr = std::unique_ptr<T, gobject_unref>;

// Takes over a reference the caller already owns.
template <class T>
gobject_ptr<T> adopt(T* object) {
  return gobject_ptr<T>(object);
}

}  // namespace shell::gtk
