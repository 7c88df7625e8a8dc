// A private X display for tests of the built programs' windows: Xvfb on a display number it
// picks itself, optionally with the openbox window manager, and a connection to look at the
// windows on it and to ask for them to close as a person does.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace xtest {

// The program's path when it is found on PATH, else empty.
inline std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string folder = rest.substr(0, colon);
    rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// A child process with its output in a file, in this process's environment changed by
// `environment` ("NAME=value" replaces or adds, "NAME" removes); ended (TERM, then KILL) when
// it goes. Descriptors made without close-on-exec are inherited.
class Child {
 public:
  Child(std::vector<std::string> words, const std::string& outputFile, const std::vector<std::string>& environment = {}) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
      const std::string variable(*entry);
      const std::string name = variable.substr(0, variable.find('='));
      bool changed = false;
      for (const std::string& change : environment) changed |= change.substr(0, change.find('=')) == name;
      if (!changed) variables.push_back(variable);
    }
    for (const std::string& change : environment)
      if (change.find('=') != std::string::npos) variables.push_back(change);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ <= 0 || exited_) return;
    ::kill(pid_, SIGTERM);
    if (!WaitFor(std::chrono::seconds(5))) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0; }
  bool Running() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exited_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  // The exit code once the child has ended within `patience`.
  std::optional<int> WaitFor(std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (Running()) {
      if (std::chrono::steady_clock::now() > until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exited_ ? std::optional<int>(exitCode_) : std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int exitCode_ = -1;
};

struct ClientGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ClientGeometry&) const = default;
};

inline std::string Describe(const ClientGeometry& g) {
  return std::to_string(g.width) + "x" + std::to_string(g.height) + " at " + std::to_string(g.x) + "," +
         std::to_string(g.y);
}

// How test failures print it.
inline void PrintTo(const ClientGeometry& g, std::ostream* out) { *out << Describe(g); }

// An X display of its own (Xvfb), with openbox when asked for; `Ready()` when both run.
class Display {
 public:
  Display(const std::string& logFile, bool withWindowManager) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    server_ = std::make_unique<Child>(std::vector<std::string>{xvfb, "-displayfd", std::to_string(fds[1]), "-screen",
                                                               "0", "1280x1024x24", "-nolisten", "tcp"},
                                      logFile);
    ::close(fds[1]);
    number_ = ReadDisplayNumber(fds[0]);
    ::close(fds[0]);
    if (number_.empty()) return;
    connection_ = xcb_connect(Name().c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    if (withWindowManager) {
      const std::string openbox = FindOnPath("openbox");
      if (openbox.empty()) return;
      manager_ = std::make_unique<Child>(std::vector<std::string>{openbox, "--sm-disable"}, logFile,
                                         std::vector<std::string>{"DISPLAY=" + Name()});
      if (!WaitUntil([this] { return RootProperty("_NET_SUPPORTING_WM_CHECK"); }, std::chrono::seconds(15))) return;
    }
    ready_ = true;
  }
  ~Display() {
    if (connection_) xcb_disconnect(connection_);
  }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  bool Ready() const { return ready_; }
  std::string Name() const { return ":" + number_; }
  bool HasWindowManager() const { return manager_ != nullptr; }

  // The client area of the viewable top-level window named `title`, when there is one.
  std::optional<ClientGeometry> Geometry(const std::string& title) {
    const xcb_window_t window = Find(title, root_);
    if (!window) return std::nullopt;
    auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    auto* at = xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0),
                                               nullptr);
    std::optional<ClientGeometry> result;
    if (geometry && at) result = ClientGeometry{at->dst_x, at->dst_y, geometry->width, geometry->height};
    std::free(geometry);
    std::free(at);
    return result;
  }
  // The frame the window manager put around the window: left, right, top, bottom.
  std::vector<std::uint32_t> FrameExtents(const std::string& title) {
    const xcb_window_t window = Find(title, root_);
    std::vector<std::uint32_t> extents = Property(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    extents.resize(4, 0);
    return extents;
  }
  // The window's outer bounds: its client area with the frame the window manager put around it.
  std::optional<ClientGeometry> OuterGeometry(const std::string& title) {
    const std::optional<ClientGeometry> client = Geometry(title);
    return client ? std::optional<ClientGeometry>(WithFrame(*client, FrameExtents(title))) : std::nullopt;
  }
  // The client area once the window is framed (when a window manager runs) and its client
  // area and outer bounds meet `placed(client, outer)` and stay so for a second; the last one
  // seen when that does not come within `patience`.
  template <class Placed>
  std::optional<ClientGeometry> GeometryOncePlaced(const std::string& title, Placed placed,
                                                   std::chrono::seconds patience) {
    std::optional<ClientGeometry> client;
    int steady = 0;
    WaitUntil(
        [&] {
          const std::optional<ClientGeometry> now = Geometry(title);
          std::vector<std::uint32_t> frame = Property(Find(title, root_), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
          const bool framed = !manager_ || !frame.empty();
          frame.resize(4, 0);
          steady = now && framed && placed(*now, WithFrame(*now, frame)) && now == client ? steady + 1 : 0;
          client = now;
          return steady == 20;  // a second
        },
        patience);
    return client;
  }
  // As a person moves and sizes the window (the window manager decides how).
  void Configure(const std::string& title, const ClientGeometry& wanted) {
    const xcb_window_t window = Find(title, root_);
    const std::uint32_t values[] = {static_cast<std::uint32_t>(wanted.x), static_cast<std::uint32_t>(wanted.y),
                                    static_cast<std::uint32_t>(wanted.width), static_cast<std::uint32_t>(wanted.height)};
    xcb_configure_window(connection_, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection_);
  }
  // As a person closes the window: through the window manager when one runs, else as one would.
  void Close(const std::string& title) {
    const xcb_window_t window = Find(title, root_);
    if (!window) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    if (manager_) {
      message.type = Atom("_NET_CLOSE_WINDOW");
      message.data.data32[1] = 2;  // from a pager: the person's request
      xcb_send_event(connection_, 0, root_,
                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&message));
    } else {
      message.type = Atom("WM_PROTOCOLS");
      message.data.data32[0] = Atom("WM_DELETE_WINDOW");
      xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    }
    xcb_flush(connection_);
  }

 private:
  static std::string ReadDisplayNumber(int fd) {
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
      pollfd wait{fd, POLLIN, 0};
      if (::poll(&wait, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(fd, &c, 1) != 1) break;
      if (c == '\n') return number;
      number += c;
    }
    return {};
  }

  // A client area with a frame's extents (left, right, top, bottom) around it.
  static ClientGeometry WithFrame(ClientGeometry client, const std::vector<std::uint32_t>& frame) {
    client.x -= static_cast<int>(frame[0]);
    client.y -= static_cast<int>(frame[2]);
    client.width += static_cast<int>(frame[0] + frame[1]);
    client.height += static_cast<int>(frame[2] + frame[3]);
    return client;
  }

  template <class Done>
  static bool WaitUntil(Done done, std::chrono::seconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  xcb_atom_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
  }

  std::vector<std::uint32_t> Property(xcb_window_t window, const char* name, xcb_atom_t type) {
    std::vector<std::uint32_t> values;
    if (!window) return values;
    auto* reply = xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, Atom(name), type, 0, 64),
                                         nullptr);
    if (reply && reply->format == 32) {
      const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
  }

  bool RootProperty(const char* name) { return !Property(root_, name, XCB_ATOM_WINDOW).empty(); }

  std::string Title(xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 0, 256),
        nullptr);
    std::string title;
    if (reply)
      title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                   static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return title;
  }

  bool Viewable(xcb_window_t window) {
    auto* reply = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
  }

  // The viewable window named `title` below `parent` (a window manager puts it in frames).
  xcb_window_t Find(const std::string& title, xcb_window_t parent) {
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr);
    if (!tree) return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    xcb_window_t found = 0;
    for (int i = 0; i < count && !found; ++i) {
      if (!Viewable(children[i])) continue;
      found = Title(children[i]) == title ? children[i] : Find(title, children[i]);
    }
    std::free(tree);
    return found;
  }

  std::unique_ptr<Child> server_;
  std::unique_ptr<Child> manager_;
  std::string number_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  bool ready_ = false;
};

}  // namespace xtest
