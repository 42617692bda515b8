#pragma once

// Keeps the program's memory (passwords, document text) out of core dumps and away from other
// processes of the same user: no core file is written, and /proc/PID/mem and ptrace attaches
// are refused. Called once at start, before any secret is held.
namespace ProcessProtection {

// False when the system refused a step; the program runs on all the same.
bool makeNonDumpable();

} // namespace ProcessProtection
