// Overwriting memory that held a secret, or what was made of one, before it is given back: the
// compiler may not leave out explicit_bzero as it may a plain store that nothing reads.
#pragma once

#include <string.h>  // explicit_bzero

#include <string>
#include <vector>

namespace platform {

template <class T>
void WipeBytes(std::vector<T>& items) {
  if (!items.empty()) explicit_bzero(static_cast<void*>(items.data()), items.size() * sizeof(T));
}

template <class C>
void WipeBytes(std::basic_string<C>& text) {
  explicit_bzero(text.data(), text.size() * sizeof(C));
}

}  // namespace platform
