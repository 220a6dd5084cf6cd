// Test-only (LD_PRELOAD into OBS): when OBS dies of a fault, the thread and
// its stack go to stderr before the process ends as it would have, so that a
// crash seen once on a CI machine can be read from the log. Each frame names
// its module and the offset in it, which addr2line turns into a line.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

static const int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

static void put(const char *text)
{
	size_t left = strlen(text);
	while (left > 0) {
		ssize_t n = write(STDERR_FILENO, text, left);
		if (n <= 0)
			return;
		text += n;
		left -= (size_t)n;
	}
}

static void on_fault(int sig, siginfo_t *info, void *context)
{
	(void)context;
	char line[512];
	char thread[17] = "";
	prctl(PR_GET_NAME, thread, 0, 0, 0);
	snprintf(line, sizeof line, "tallyhook-crash: signal %d (%s) at address %p in thread %ld \"%s\"\n", sig,
		 strsignal(sig), info ? info->si_addr : NULL, (long)syscall(SYS_gettid), thread);
	put(line);

	void *frames[64];
	int count = backtrace(frames, 64);
	for (int i = 0; i < count; i++) {
		Dl_info where;
		if (dladdr(frames[i], &where) && where.dli_fname) {
			uintptr_t offset = (uintptr_t)frames[i] - (uintptr_t)where.dli_fbase;
			snprintf(line, sizeof line, "tallyhook-crash: #%d %s+0x%lx (%s)\n", i, where.dli_fname,
				 (unsigned long)offset, where.dli_sname ? where.dli_sname : "?");
		} else {
			snprintf(line, sizeof line, "tallyhook-crash: #%d %p\n", i, frames[i]);
		}
		put(line);
	}
	put("tallyhook-crash: end\n");

	// Die of the same signal, as without this library.
	signal(sig, SIG_DFL);
	raise(sig);
}

__attribute__((constructor)) static void install(void)
{
	// backtrace() loads libgcc on its first call; do that here, not in the
	// handler.
	void *warm[1];
	backtrace(warm, 1);

	struct sigaction action;
	memset(&action, 0, sizeof action);
	action.sa_sigaction = on_fault;
	action.sa_flags = SA_SIGINFO | SA_RESETHAND;
	sigemptyset(&action.sa_mask);
	for (size_t i = 0; i < sizeof fault_signals / sizeof fault_signals[0]; i++)
		sigaction(fault_signals[i], &action, NULL);
}
