#pragma once

namespace quenzo {

// The desktop's colour scheme, asked when the application's own preference says nothing.
// Safe from any thread; implementations answer from a cached value.
class Appearance {
public:
    virtual ~Appearance() = default;
    virtual bool systemPrefersDark() const = 0;
};

} // namespace quenzo
