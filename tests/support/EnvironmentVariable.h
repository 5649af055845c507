/*
 * The constructor copies the old value before setting the new one, and the destructor restores
 * through the same Set(), where null means unset, so a variable that did not exist is removed
 * again.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable for the test's process, and puts back what was there.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    ~EnvironmentVariable() { Set(old_ ? old_->c_str() : nullptr); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    void Set(const char* value)
    {
        if (value)
            ::setenv(name_, value, 1);
        else
            ::unsetenv(name_);
    }

    // Only the pointer is kept, so the name must outlive this object.
    const char* name_;
    std::optional<std::string> old_;
};

