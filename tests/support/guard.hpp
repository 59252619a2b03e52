// Arrays placed against inaccessible pages, so that reading or writing one
// byte before the start or past the end faults.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace support {

enum class Placement { Against_End, Against_Start };

class Guarded_Block {
public:
    // bytes may be 0 (an empty array still gets its guard pages).
    Guarded_Block(size_t bytes, Placement placement = Placement::Against_End);
    ~Guarded_Block();
    Guarded_Block(const Guarded_Block&) = delete;
    Guarded_Block& operator=(const Guarded_Block&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return bytes_; }
    uint32_t address() const { return uint32_t(uintptr_t(data_)); }
    template <class T>
    T* as() const { return reinterpret_cast<T*>(data_); }

private:
    uint8_t* base_ = nullptr;
    size_t mapped_ = 0;
    uint8_t* data_ = nullptr;
    size_t bytes_ = 0;
};

// An array of n elements of T against a guard page.
template <class T>
class Guarded_Array : public Guarded_Block {
public:
    explicit Guarded_Array(size_t n, Placement placement = Placement::Against_End)
        : Guarded_Block(n * sizeof(T), placement), n_(n) {}
    T* begin() const { return as<T>(); }
    T* end() const { return as<T>() + n_; }
    T& operator[](size_t i) const { return as<T>()[i]; }
    size_t count() const { return n_; }

private:
    size_t n_;
};

}  // namespace support
