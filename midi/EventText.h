#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The data bytes of a meta event: a byte string in 8 bytes, aligned to 4 so that an event
// packs into 24 bytes (a million-note song moves less than half the memory it did with a
// std::string). It points to a block holding a 32-bit size and then the bytes. Text read from
// a file lives in its track's storage and is borrowed; text assigned or copied is owned.
class alignas(4) TEventText {
public:
    TEventText() = default;
    TEventText(std::string_view Bytes) { Own(Bytes); }
    TEventText(const TEventText& Other) { Own(Other); }
    TEventText(TEventText&& Other) noexcept {
        std::memcpy(Bits, Other.Bits, sizeof Bits);
        Other.Clear();
    }
    TEventText& operator=(const TEventText& Other) { return *this = std::string_view(Other); }
    TEventText& operator=(TEventText&& Other) noexcept {
        if (this != &Other) {
            Release();
            std::memcpy(Bits, Other.Bits, sizeof Bits);
            Other.Clear();
        }
        return *this;
    }
    TEventText& operator=(std::string_view Bytes) {
        TEventText Copy(Bytes);  // Bytes may lie inside this text's own block
        return *this = std::move(Copy);
    }
    ~TEventText() { Release(); }

    size_t size() const {
        const uint8_t* B = Block();
        if (!B) return 0;
        uint32_t Size;
        std::memcpy(&Size, B, sizeof Size);
        return Size;
    }
    bool empty() const { return size() == 0; }
    const char* data() const {
        const uint8_t* B = Block();
        return B ? reinterpret_cast<const char*>(B + kHeader) : "";
    }
    char operator[](size_t Index) const { return data()[Index]; }
    const char* begin() const { return data(); }
    const char* end() const { return data() + size(); }

    operator std::string_view() const { return {data(), size()}; }
    operator std::string() const { return {data(), size()}; }

    friend bool operator==(const TEventText& A, const TEventText& B) {
        return std::string_view(A) == std::string_view(B);
    }
    friend bool operator==(const TEventText& A, std::string_view B) {
        return std::string_view(A) == B;
    }
    friend bool operator==(const TEventText& A, const std::string& B) {
        return std::string_view(A) == std::string_view(B);
    }
    friend bool operator==(const TEventText& A, const char* B) {
        return std::string_view(A) == std::string_view(B);
    }

private:
    friend class TMidiTrack;

    // A block for Size bytes: the size is stored, the bytes are left to the caller.
    static constexpr size_t kHeader = 4;
    static constexpr size_t BlockBytes(size_t Size) { return kHeader + Size; }
    static uint8_t* StartBlock(uint8_t* Block, uint32_t Size) {
        std::memcpy(Block, &Size, sizeof Size);
        return Block + kHeader;
    }
    // Points at a block that outlives this text (a track's storage); Block is 4-aligned.
    void Borrow(const uint8_t* Block) {
        Release();
        Store(reinterpret_cast<uintptr_t>(Block));
    }

    // The low bit of the pointer marks an owned block (blocks are at least 4-aligned).
    static constexpr uintptr_t kOwned = 1;

    uintptr_t Load() const {
        uintptr_t V;
        std::memcpy(&V, Bits, sizeof V);
        return V;
    }
    void Store(uintptr_t V) { std::memcpy(Bits, &V, sizeof V); }
    const uint8_t* Block() const { return reinterpret_cast<const uint8_t*>(Load() & ~kOwned); }
    void Clear() { Store(0); }
    void Own(std::string_view Bytes);
    void Release();

    unsigned char Bits[sizeof(uintptr_t)] = {};
};
