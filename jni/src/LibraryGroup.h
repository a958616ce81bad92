// A group of entry points of one vendor library, loaded by name on first use.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>

namespace android {

struct EntryPoint {
  const char* symbol;
  // Logged as "<label> error: <dlerror>" when the symbol is missing.
  const char* label;
  // Logged (error level, the group's tag) on every call, or null.
  const char* callName;
};

// Opens `library` (RTLD_NOW, by name) and resolves the table's symbols in
// order into `slots`. At the first missing symbol the library is closed again
// and every slot stays null: a group is whole or absent. Logs under `tag`.
void loadLibraryGroup(const char* library, const char* tag, const EntryPoint* table,
                      std::size_t count, void** slots) noexcept;

template <std::size_t N>
class LibraryGroup {
 public:
  constexpr LibraryGroup(const char* library, const char* tag, const EntryPoint (&table)[N])
      : library_(library), tag_(tag), table_(table) {}
  LibraryGroup(const LibraryGroup&) = delete;
  LibraryGroup& operator=(const LibraryGroup&) = delete;

  // Entry point `index`, null when absent. The first call from any thread loads
  // the group; the others wait for it. A failed load is not tried again.
  template <typename Fn>
  Fn entry(std::size_t index) noexcept {
    std::call_once(once_, [this] { loadLibraryGroup(library_, tag_, table_, N, slots_.data()); });
    return reinterpret_cast<Fn>(slots_[index]);
  }

  const EntryPoint& entryPoint(std::size_t index) const noexcept { return table_[index]; }
  const char* tag() const noexcept { return tag_; }

 private:
  const char* library_;
  const char* tag_;
  const EntryPoint* table_;
  std::once_flag once_;
  std::array<void*, N> slots_{};
};

}  // namespace android
