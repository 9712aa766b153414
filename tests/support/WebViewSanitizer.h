#pragma once

// Qt's web engine deletes objects of its own with the wrong size in its widget view (inside the
// engine, seen with the dashboard's page); programs that show web views turn the address
// sanitizer's check of that one fault off, every other check holds. Include in one file of the
// program (it defines the sanitizer's hook).
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
