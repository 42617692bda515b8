#pragma once

// Lets a long command-line operation stop cleanly on Ctrl+C (SIGINT) or SIGTERM instead of
// dying with a half-written output: while a guard lives, the first such signal only raises a
// flag that the operation polls between its steps; a second one ends the process as usual.
namespace InterruptSignal {

class Guard
{
public:
    Guard();
    ~Guard();
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
};

// True once a signal arrived while a guard was alive.
bool requested();

} // namespace InterruptSignal
