import { useState } from 'react';
import { Outlet, useLocation } from 'react-router-dom';

import { MemberGate } from '../gate/MemberGate';
import { useViewMode, ViewModeProvider } from '../viewMode/ViewModeProvider';
import { AgendaDialog } from './agenda/AgendaDialog';
import { RIGHT_PANEL_WIDTH, RightPanel } from './panels/RightPanel';
import { useWallWidth } from './panels/useWallWidth';
import { WallDivider } from './panels/WallDivider';
import { mainColumnOffset, SIDEBAR_WIDTH } from './panels/wallWidth';
import { Sidebar } from './sidebar/Sidebar';
import { useClickedIntroductions } from './sidebar/useFeatureDots';
import {
  Each,
  EMPTY_FRAME_SLOTS,
  FrameSlotsContext,
  useFrameSlots,
  type FrameSlots,
} from './slots';
import { TopBar } from './topbar/TopBar';

/**
 * The layout of every signed-in page: the gate, then the employee or manager frame, with what the
 * feature areas put in it.
 */
export default function MemberFrame({ slots = EMPTY_FRAME_SLOTS }: { slots?: FrameSlots }) {
  return (
    <FrameSlotsContext.Provider value={slots}>
      <MemberGate>
        <ViewModeProvider>
          <FrameLayout />
        </ViewModeProvider>
      </MemberGate>
    </FrameSlotsContext.Provider>
  );
}

function FrameLayout() {
  const { viewMode } = useViewMode();
  const { pathname } = useLocation();
  // Mounted once for every framed page, so the width and panel state survive navigation.
  const wall = useWallWidth();
  const [rightPanelOpen, setRightPanelOpen] = useState(false);
  const [agendaOpen, setAgendaOpen] = useState(false);
  const clickedIntroductions = useClickedIntroductions();
  const { WallPanel, banners, pageFooters, overlays, ManagerLayout } = useFrameSlots();

  const managerMode = viewMode === 'manager' || pathname.startsWith('/manager');
  const offset = mainColumnOffset(wall.width);

  if (managerMode) {
    return (
      <div
        data-frame="manager"
        className="min-h-screen min-w-[1000px] bg-background text-foreground"
      >
        <Sidebar managerMode clickedIntroductions={clickedIntroductions} />
        <div style={{ marginLeft: offset }} className="min-h-screen">
          <Each parts={banners} />
          {ManagerLayout ? (
            <ManagerLayout>
              <Outlet />
            </ManagerLayout>
          ) : (
            <Outlet />
          )}
        </div>
      </div>
    );
  }

  return (
    <div
      data-frame="employee"
      className="min-h-screen min-w-[1000px] bg-background text-foreground"
    >
      <Sidebar managerMode={false} clickedIntroductions={clickedIntroductions} />
      <aside
        aria-label="Mur d'humeur"
        data-testid="wall-panel"
        style={{ left: SIDEBAR_WIDTH, width: wall.width }}
        className="fixed inset-y-0 z-20 overflow-y-auto border-r border-panel-border bg-panel"
      >
        {WallPanel && <WallPanel />}
      </aside>
      <WallDivider
        wallWidth={wall.width}
        dragging={wall.dragging}
        onMouseDown={wall.onDividerMouseDown}
      />
      <div
        style={{ marginLeft: offset, marginRight: rightPanelOpen ? RIGHT_PANEL_WIDTH : 0 }}
        className="relative min-h-screen transition-[margin] duration-300"
      >
        <Each parts={banners} />
        <TopBar onOpenAgenda={() => setAgendaOpen(true)} />
        <main className="mx-auto w-full max-w-[1200px] p-6 lg:px-10">
          <Outlet />
        </main>
        <Each parts={pageFooters} />
      </div>
      <RightPanel open={rightPanelOpen} onToggle={() => setRightPanelOpen((open) => !open)} />
      <Each parts={overlays} />
      <AgendaDialog open={agendaOpen} onOpenChange={setAgendaOpen} />
    </div>
  );
}
