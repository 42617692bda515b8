#include "crypto/dcp_component.h"

#include <algorithm>

TComponent::TComponent(TComponent *AOwner) : m_owner(AOwner)
{
    if (m_owner)
        m_owner->m_components.push_back(this);
}

TComponent::~TComponent()
{
    // Owned components leave the list as they go, so take them from the back.
    while (!m_components.empty())
        delete m_components.back();
    if (m_owner) {
        auto &siblings = m_owner->m_components;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}
