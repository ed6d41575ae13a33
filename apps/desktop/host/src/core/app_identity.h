#pragma once

// The program's identity and main-window settings, fixed at build time.

namespace quorvel::host {

inline constexpr const char* kProductName = "Quorvel";
inline constexpr const char* kVersion = QUORVEL_HOST_VERSION;
// Also names the per-user folders where the web view keeps its storage between runs.
inline constexpr const char* kIdentifier = "com.quorvel.desktop";
inline constexpr const char* kPackageName = "quorvel-desktop";
inline constexpr const char* kDescription = "Quorvel Desktop";
// Name of the desktop entry installed by the package; docks match badges against it.
inline constexpr const char* kDesktopEntry = "com.quorvel.desktop.desktop";

// Pages are served under this origin: quorvel-app://localhost/history, ...
inline constexpr const char* kAppScheme = "quorvel-app";
inline constexpr const char* kAppHost = "localhost";
inline constexpr const char* kAppOrigin = "quorvel-app://localhost";
inline constexpr const char* kDevServerUrl = "http://localhost:3000";

// The one URL scheme whose links start the program on a page.
inline constexpr const char* kDeepLinkScheme = "quorvel";

struct MainWindowConfig {
  const char* label = "main";
  const char* title = "Quorvel";
  int width = 1280;
  int height = 820;
  int min_width = 900;
  int min_height = 600;
};

inline constexpr MainWindowConfig kMainWindow{};

}  // namespace quorvel::host
