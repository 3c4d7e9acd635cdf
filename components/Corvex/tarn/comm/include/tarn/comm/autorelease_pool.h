#pragma once
// A scope in which temporary objects are released. Memory here is owned by RAII, so the scope
// holds nothing; it stays so code that drains a pool around a unit of work reads the same.
//
//   {
//       Scope_AutoReleasePool pool;
//       RunOneTask();
//   }

class Scope_AutoReleasePool {
  public:
    Scope_AutoReleasePool() {}
    ~Scope_AutoReleasePool() {}
    Scope_AutoReleasePool(const Scope_AutoReleasePool&) = delete;
    Scope_AutoReleasePool& operator=(const Scope_AutoReleasePool&) = delete;
};
