#pragma once

// Tests that mount file systems (a small tmpfs, a read-only bind mount) run
// inside a private mount namespace, so that their mounts are seen by nothing
// else and go away with the process.

#include <QtGlobal>

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tallyhook {

constexpr char privateMountNamespaceVariable[] = "TALLYHOOK_TEST_MOUNT_NAMESPACE";

// True inside the namespace; the tests that mount skip themselves otherwise.
inline bool inPrivateMountNamespace()
{
	return qEnvironmentVariableIsSet(privateMountNamespaceVariable);
}

// As root, runs this program again under `unshare --mount` and does not
// return; otherwise (or when unshare is missing) it returns and the program
// runs on, without the namespace.
inline void reexecInPrivateMountNamespace(int argc, char **argv)
{
	if (inPrivateMountNamespace() || geteuid() != 0)
		return;
	std::vector<char *> args{const_cast<char *>("unshare"), const_cast<char *>("--mount"),
				 const_cast<char *>("--propagation"), const_cast<char *>("private")};
	for (int i = 0; i < argc; ++i)
		args.push_back(argv[i]);
	args.push_back(nullptr);
	setenv(privateMountNamespaceVariable, "1", 1);
	execvp("unshare", args.data());
	unsetenv(privateMountNamespaceVariable);
}

// Makes the folder at `path` read-only for everyone, root too, by binding it
// onto itself and remounting the bind read-only; errno tells why not.
inline bool bindReadOnly(const char *path)
{
	return mount(path, path, nullptr, MS_BIND, nullptr) == 0 &&
	       mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

} // namespace tallyhook
