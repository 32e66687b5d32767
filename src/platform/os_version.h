#pragma once
// The running system's generation. Any thread.

namespace platform {

// Windows: version 6 (Vista) or later. Linux: true (it offers what Vista
// brought: IKEv2, SSTP, no binding-order repair).
bool IsVistaOrLater();

}  // namespace platform
