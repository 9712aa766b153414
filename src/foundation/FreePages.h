#pragma once

// Gives the system back the pages the allocator keeps free for reuse. After work that made and
// dropped many values at once (a list of tens of thousands of rows, a database cache let go), the
// allocator would keep those pages for seconds or for good, and the process would hold them as if
// in use. Callable from any thread; it takes a few milliseconds after such work.
void returnFreePages();
