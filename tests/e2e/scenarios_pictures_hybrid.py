"""Pictures of the markers from a Hybrid MP4 recording (OBS 30.2 and later):
the `pictures` scenario with RecFormat2=hybrid_mp4. The clip's tooltip gets
its pictures while OBS still writes the file (fragments, no final moov yet),
then the tooltips and the review page after the stop; every picture is the
frame of the recording (decoded by ffmpeg) shown at the marker's time."""

import obs_harness as h
from scenarios import check
from scenarios_pictures import Pictures


class PicturesHybrid(Pictures):
    """The pictures of a Hybrid MP4 recording, while it is written and after."""
    name = "pictures-hybrid"
    record_format = "hybrid_mp4"

    def run(self):
        check(h.obs_version() >= (30, 2), f"OBS {h.obs_version()} records no Hybrid MP4 (30.2 and later)")
        super().run()

    def record(self, run):
        started = super().record(run)
        check(started[0].suffix == ".mp4", f"a Hybrid MP4 recording is an .mp4 file, not {started[0]}")
        return started


SCENARIOS = {c.name: c for c in (PicturesHybrid,)}
