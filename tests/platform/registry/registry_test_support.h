// Shared by the registry layer's tests: computers pointed at test locations, and
// environment variables set for one test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/computers.h"
#include "support/temp_tree.h"
#include "support/test_paths.h"

namespace qorda::testing {

// Sets (or with nothing, unsets) an environment variable until the end of the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// A program's computers whose local one is at a test location.
class LocalRegistry {
  public:
    explicit LocalRegistry(const std::string& location) { computers_.setLocalRegistryLocation(location); }
    Computers& computers() { return computers_; }

  private:
    Computers computers_;
};

}  // namespace qorda::testing
