// Nothing of its own: the target that compiles it makes the tests' precompiled header.
