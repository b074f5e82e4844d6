#pragma once

// Counts the live objects of the module that it is linked into. A module may unload only when none is left
// but its own.
class CBaseObject {
public:
    CBaseObject() noexcept;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    static long ObjectsActive() noexcept;

protected:
    ~CBaseObject();
};
