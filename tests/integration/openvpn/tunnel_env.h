#pragma once
// What the tunnel tests get from their entry point: the lab, or the reason
// there is none. Set once before the tests run; read by the test thread.
#include <string>

namespace lab {
class TunnelLab;
}

void SetLab(lab::TunnelLab* lab);
void SetLabUnavailable(const std::string& why);
// Null when the tests must skip; then LabUnavailable() says why.
lab::TunnelLab* Lab();
const std::string& LabUnavailable();
