/*
 * Holds the lab and the reason it is absent in file-scope variables, read through Lab() and
 * LabUnavailable().
 */
#include "tunnel_env.h"

namespace {
lab::TunnelLab* g_lab = nullptr;
std::string g_why = "the lab was not built";
}  // namespace

void SetLab(lab::TunnelLab* lab) { g_lab = lab; }
void SetLabUnavailable(const std::string& why) { g_why = why; }
lab::TunnelLab* Lab() { return g_lab; }
const std::string& LabUnavailable() { return g_why; }
