#pragma once

#include <vector>

// The component base of the cipher and hash classes: an object may be given an owner, which
// destroys it if it is still alive when the owner itself is destroyed.
class TComponent
{
public:
    explicit TComponent(TComponent *AOwner = nullptr);
    virtual ~TComponent();

    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    TComponent *Owner() const { return m_owner; }

private:
    TComponent *m_owner = nullptr;
    std::vector<TComponent *> m_components;
};
