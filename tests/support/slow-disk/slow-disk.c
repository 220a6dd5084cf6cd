/* A slow disk for tests, loaded with LD_PRELOAD: every fsync, fdatasync,
 * rename and link of a notes file (a path that ends in " time notes.txt")
 * takes TALLYHOOK_SLOW_DISK_MS milliseconds (default 500) longer. Qt's atomic
 * save writes an unnamed temporary file (O_TMPFILE) and links it into place,
 * so syncs of unnamed files count too. Everything else is untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static const char suffix[] = " time notes.txt";

static int is_notes_path(const char *path)
{
	if (!path)
		return 0;
	/* A named temporary file is "<name>.XXXXXX". */
	const char *hit = strstr(path, suffix);
	return hit && (hit[sizeof suffix - 1] == '\0' || hit[sizeof suffix - 1] == '.');
}

static int is_notes_fd(int fd)
{
	char link[64], target[4096];
	snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
	const ssize_t n = readlink(link, target, sizeof target - 1);
	if (n <= 0)
		return 0;
	target[n] = '\0';
	const char *slash = strrchr(target, '/');
	const int unnamed = slash && slash[1] == '#' && strstr(slash, " (deleted)");
	return unnamed || is_notes_path(target);
}

static void delay(void)
{
	const char *ms_text = getenv("TALLYHOOK_SLOW_DISK_MS");
	const long ms = ms_text ? atol(ms_text) : 500;
	struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
	const int saved = errno;
	while (nanosleep(&t, &t) != 0 && errno == EINTR)
		;
	errno = saved;
}

#define NEXT(name, type) ((type)dlsym(RTLD_NEXT, name))

int fsync(int fd)
{
	if (is_notes_fd(fd))
		delay();
	return NEXT("fsync", int (*)(int))(fd);
}

int fdatasync(int fd)
{
	if (is_notes_fd(fd))
		delay();
	return NEXT("fdatasync", int (*)(int))(fd);
}

int rename(const char *from, const char *to)
{
	if (is_notes_path(to))
		delay();
	return NEXT("rename", int (*)(const char *, const char *))(from, to);
}

int renameat(int fromdir, const char *from, int todir, const char *to)
{
	if (is_notes_path(to))
		delay();
	return NEXT("renameat", int (*)(int, const char *, int, const char *))(fromdir, from, todir, to);
}

int renameat2(int fromdir, const char *from, int todir, const char *to, unsigned int flags)
{
	if (is_notes_path(to))
		delay();
	return NEXT("renameat2", int (*)(int, const char *, int, const char *, unsigned int))(fromdir, from, todir,
											      to, flags);
}

int linkat(int fromdir, const char *from, int todir, const char *to, int flags)
{
	if (is_notes_path(to))
		delay();
	return NEXT("linkat", int (*)(int, const char *, int, const char *, int))(fromdir, from, todir, to, flags);
}
