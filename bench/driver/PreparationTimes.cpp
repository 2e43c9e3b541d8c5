// The driver benchmark's --preparation mode.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/common/BenchImage.h"
#include "bench/driver/DriverRig.h"
#include "plugin/RenderDriver.h"
#include "render/FastRenderPass.h"
#include "settings/RenderSettings.h"

// The frame's preparation alone (the snapshot's copy and every plane the
// rig's settings read) on the calling thread and in bands through service
// 968 on every processor, at sizes around the size from which the plug-in
// prepares in bands: best ms of each.
int PreparationTimes(int32_t rounds) {
  Rig rig;
  rig.Host.SetProcessorCount(Cores());
  const PreparationRunner bands{
      [](void *record, BandWorkerFunction worker, int32_t first, int32_t last, void *data) {
        return RunOnAllProcessors(static_cast<FilterRecord *>(record), worker, first, last, data);
      },
      &rig.Host.Record(), Cores(), 0, 0};
  FastScratch scratch{};
  std::printf("# the preparation alone, best ms of %d, thread counts interleaved\n", rounds);
  std::printf("%-12s %12s %12s %8s\n", "size", "one thread", "968, all", "ratio");
  for (int32_t side : {256, 512, 640, 724, 832, 1024, 1448, 2048}) {
    const std::vector<uint8_t> source = DrawBenchImage(side, side, rig.Host.Record().AlphaIndex);
    std::vector<uint8_t> snapshot(source.size());
    const ImageBlock snapshotBlock{side, side, 0, snapshot.data()};
    double alone = 1e30, banded = 1e30;
    for (int32_t round = 0; round < rounds + 2; ++round)
      for (const PreparationRunner *runner :
           {static_cast<const PreparationRunner *>(nullptr), &bands}) {
        const double start = Now();
        PrepareFastFrame(scratch, snapshotBlock, rig.Host.Record().AlphaIndex, Settings,
                         source.data(), runner);
        const double ms = Now() - start;
        ReleaseFastFrame(scratch);
        if (round < 2) continue; // warming up
        double &best = runner == nullptr ? alone : banded;
        best = std::min(best, ms);
      }
    std::printf("%4dx%-7d %12.3f %12.3f %8.2f\n", side, side, alone, banded, alone / banded);
  }
  FreeFastFramePlanes(scratch);
  return 0;
}
