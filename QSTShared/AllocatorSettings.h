#pragma once

namespace qst {

// Sets the memory allocator up for a process that lives all day and now and then takes in a large
// answer of the service (a configuration of hundreds of thousands of words comes as buffers of
// tens of megabytes). Call once, first thing in main, before any thread starts.
//
// With the GNU C library, blocks of 128 KiB and more then always get mappings of their own, which
// go back to the system as soon as they are freed. By default the library raises that bound to the
// size of the largest block freed so far, so that after the first large answer the next ones are
// cut from the heaps of the threads that read them, where what they leave behind once freed stays
// resident (measured: about 50 MB kept for one large configuration). Elsewhere it does nothing.
void settleAllocatorForLongLife();

// Gives back to the system the memory that the allocator holds free, in every thread's heap: after
// many small blocks were freed (a large structure replaced by its successor, which another thread
// built), the pages between the blocks still in use stay resident otherwise. Costs a walk of the
// free blocks, a few milliseconds. Elsewhere than with the GNU C library it does nothing.
void returnFreedMemory();

} // namespace qst
