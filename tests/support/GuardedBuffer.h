#pragma once

#include <windows.h>

#include <span>

// Bytes that touch a no-access page, so that one step outside them ends the process.
class CGuardedBuffer {
public:
    enum class eGuard { Behind, InFront };

    explicit CGuardedBuffer(size_t size, eGuard guard = eGuard::Behind);
    explicit CGuardedBuffer(std::span<const BYTE> contents, eGuard guard = eGuard::Behind);
    CGuardedBuffer(const CGuardedBuffer&) = delete;
    CGuardedBuffer& operator=(const CGuardedBuffer&) = delete;
    ~CGuardedBuffer();

    BYTE* data() const { return bytes_.data(); }
    std::span<BYTE> bytes() const { return bytes_; }

private:
    BYTE* region_;
    std::span<BYTE> bytes_;
};
