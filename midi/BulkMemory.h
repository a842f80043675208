#pragma once

#include <cstddef>

// Memory for the large arrays a song load fills at once (events, note table). Page faults
// dominated the load of a million-note song, so big blocks are mapped on their own, backed by
// huge pages where the kernel allows, and faulted in with one call instead of one trap per page.

// At least Bytes of memory aligned for any object; throws std::bad_alloc.
void* AllocateBulk(size_t Bytes);
// Frees what AllocateBulk(Bytes) returned; null is ignored.
void FreeBulk(void* Block, size_t Bytes);
// For memory about to be filled (e.g. a large vector's buffer): huge pages on the whole 2 MB
// spans inside [Block, Block + Bytes), and its pages faulted in. Hints only; the contents stay.
void AdviseBulk(void* Block, size_t Bytes);
