// The cost of the window toolkit's forms with browser controls, next to starting Qt itself.
//
// BM_FormWithTwoBrowsers makes and frees a form holding a header, a page control and two
// browser controls in panels, as the main window does; the browser engine must not start.
// BM_QApplicationStart runs a child process of this program that makes an empty QApplication
// (on the same platform) and reports how long that took; BM_ChildProcessWithQApplication is
// the whole child, start to exit. BM_BrowserEngineStart reports, once in a child process,
// what the first navigation of a browser control costs (the engine start the form avoids).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/form.h"
#include "toolkit/page_control.h"
#include "toolkit/std_controls.h"
#include "toolkit/web_browser.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

void UseOffscreenWithoutDisplay() {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The browser's sandbox cannot run as root.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
}

// Runs this program with `mode` and returns what it printed; its wall time in `seconds`.
std::string RunChild(const char* mode, double& seconds) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  char self[] = "/proc/self/exe";
  std::string modeArg = mode;
  char* args[] = {self, modeArg.data(), nullptr};
  pid_t pid = 0;
  const auto start = Clock::now();
  const int spawned = posix_spawn(&pid, self, &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string output;
  char buffer[256];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  if (spawned == 0) waitpid(pid, nullptr, 0);
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return output;
}

// Child: make an empty QApplication and print how long it took, in seconds.
int QApplicationStartChild(int argc, char** argv) {
  UseOffscreenWithoutDisplay();
  const auto start = Clock::now();
  {
    QApplication app(argc, argv);
    std::printf("%.9f\n", std::chrono::duration<double>(Clock::now() - start).count());
  }
  return 0;
}

// Child: a form with one browser control, navigated to a blank page; prints the time from
// the navigation to document complete.
int EngineStartChild(int argc, char** argv) {
  UseOffscreenWithoutDisplay();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  tk::TForm form;
  auto* browser = tk::Make<tk::TWebBrowser>(&form, &form, "wbResponse");
  QEventLoop loop;
  browser->OnDocumentComplete = [&](tk::TComponent*, const std::string&) { loop.quit(); };
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  const auto start = Clock::now();
  browser->Navigate("");
  loop.exec();
  std::printf("%.9f\n", std::chrono::duration<double>(Clock::now() - start).count());
  return 0;
}

// A form laid out as the main window: header, footer, pages with a browser in a panel each.
void MakeAndFreeForm() {
  tk::TForm form;
  form.SetClientWidth(485);
  form.SetClientHeight(339);
  auto* header = tk::Make<tk::TPanel>(&form, &form, "pnlHeader");
  header->SetHeight(57);
  header->SetAlign(tk::alTop);
  tk::Make<tk::TLabel>(&form, header, "lblTitle")->SetCaption("Corvana Web Services Upload");
  auto* footer = tk::Make<tk::TPanel>(&form, &form, "pnlFooter");
  footer->SetHeight(37);
  footer->SetAlign(tk::alBottom);
  tk::Make<tk::TButton>(&form, footer, "btnClose")->SetCaption("Close");
  auto* pages = tk::Make<tk::TPageControl>(&form, &form, "pcPages");
  pages->SetAlign(tk::alClient);
  for (const char* name : {"Response", "Support"}) {
    auto* sheet = tk::Make<tk::TTabSheet>(&form, pages, std::string("ts") + name);
    sheet->SetCaption(name);
    auto* panel = tk::Make<tk::TPanel>(&form, sheet, std::string("pnl") + name);
    panel->SetAlign(tk::alClient);
    auto* browser = tk::Make<tk::TWebBrowser>(&form, panel, std::string("wb") + name);
    browser->SetAlign(tk::alClient);
    if (browser->EngineStarted()) std::abort();
  }
}

void BM_FormWithTwoBrowsers(benchmark::State& state) {
  for (auto _ : state) MakeAndFreeForm();
}
BENCHMARK(BM_FormWithTwoBrowsers)->Unit(benchmark::kMicrosecond);

void BM_QApplicationStart(benchmark::State& state) {
  for (auto _ : state) {
    double wall = 0;
    const double seconds = std::atof(RunChild("--qapplication-start", wall).c_str());
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_QApplicationStart)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

void BM_ChildProcessWithQApplication(benchmark::State& state) {
  for (auto _ : state) {
    double wall = 0;
    RunChild("--qapplication-start", wall);
    state.SetIterationTime(wall);
  }
}
BENCHMARK(BM_ChildProcessWithQApplication)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

void BM_BrowserEngineStart(benchmark::State& state) {
  for (auto _ : state) {
    double wall = 0;
    state.SetIterationTime(std::atof(RunChild("--engine-start", wall).c_str()));
  }
}
BENCHMARK(BM_BrowserEngineStart)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--qapplication-start") == 0) return QApplicationStartChild(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--engine-start") == 0) return EngineStartChild(argc, argv);
  benchmark::Initialize(&argc, argv);
  UseOffscreenWithoutDisplay();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
