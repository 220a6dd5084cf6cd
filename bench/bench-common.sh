# shellcheck shell=bash
# Sourced by the bench scripts (bash, set -euo pipefail): the work folder and
# the recordings they time.
#
#   bench_work_folder PREFIX [FOLDER]
#       sets work to FOLDER (default: a new folder /tmp/PREFIX.XXXXXX), made
#       if need be and deleted when the script exits;
#   bench_segment FILE
#       20 s of 720p at about 8 Mbit/s (testsrc2 with noise, x264 ultrafast,
#       a keyframe every 2 s) with two aac audio tracks, in an mkv;
#   bench_recording
#       rec.mkv in the current folder: that segment over and over to more
#       than 1 GB (17 minutes); sets bytes and length (in seconds).

bench_work_folder() {
	work=${2:-$(mktemp -d "/tmp/$1.XXXXXX")}
	mkdir -p "$work"
	trap 'rm -rf "$work"' EXIT
}

bench_segment() {
	ffmpeg -v error -y -nostdin -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=20,noise=alls=6:allf=t" \
		-f lavfi -i "sine=frequency=440:duration=20" -f lavfi -i "sine=frequency=880:duration=20" \
		-map 0 -map 1 -map 2 -c:v libx264 -preset ultrafast -crf 23 -g 60 -c:a aac -b:a 160k "$1"
}

bench_recording() {
	echo "Making the recording in $PWD ..." >&2
	bench_segment segment.mkv
	# Copies one after the other up to 1 GB: the timestamps run on.
	local loops=$((1050000000 / $(stat -c %s segment.mkv)))
	ffmpeg -v error -y -nostdin -stream_loop "$loops" -i segment.mkv -map 0 -c copy rec.mkv
	rm segment.mkv
	bytes=$(stat -c %s rec.mkv)
	length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 rec.mkv)
	echo "Recording: $((bytes / 1000000)) MB, ${length} s" >&2
}
