// The script injected at document start that gives the page `window.ozmShell`.
#pragma once

namespace ozm::shell {

extern const char kBridgeScript[];

}  // namespace ozm::shell
