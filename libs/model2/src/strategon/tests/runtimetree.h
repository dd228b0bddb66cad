#pragma once
#include <string>

// A temporary runtime tree for one engine, laid out as the programs expect: bin/ is the working
// folder and python/ holds the start-up script "_PyEnv.init". Removed with the object by the
// process that made it: a child forked by a death test may leave through exit() and must not take
// its parent's tree with it.
class RuntimeTree {
public:
    RuntimeTree();
    ~RuntimeTree();
    RuntimeTree(const RuntimeTree&) = delete;
    RuntimeTree& operator=(const RuntimeTree&) = delete;

    std::string binFolder() const { return m_root + "/bin"; }
    void writeStartupScript(const std::string& text) const;
    // Copies the files of an engine Python folder (the start-up script and the engine's modules)
    // into python/. Throws when the folder cannot be read.
    void copyPythonFolder(const std::string& folder) const;
    // Makes bin/ the working folder of the process, so "../python/_PyEnv.init" is this tree's.
    void enter() const;

private:
    std::string m_root;
    int m_owner;  // the process id of the maker
};
