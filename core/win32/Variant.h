/*
 * Holds a VARIANT that starts as VT_EMPTY and can't be copied, since two copies would free the
 * same content.
 */
#pragma once

#include <windows.h>
#include <ole2.h>

// A VARIANT that clears itself.
class CVariant : public VARIANT {
public:
    CVariant() noexcept : VARIANT{} {}
    CVariant(const CVariant&) = delete;
    CVariant& operator=(const CVariant&) = delete;
    ~CVariant() { VariantClear(this); }
};
