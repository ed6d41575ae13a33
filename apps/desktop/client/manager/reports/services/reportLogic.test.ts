import { describe, expect, it } from 'vitest';

import { KPI_HELP_CONTENT } from '../../stats/kpi/kpiLibrary';
import {
  canGenerate,
  codirRecommendations,
  getPulseLabel,
  managerAppraisal,
  matrixRows,
  PULSE_COLORS,
  publicAppraisal,
  serviceStatus,
} from './reportLogic';
import type { ReportService } from './reportTypes';

const service = (
  id: string,
  health: number,
  alerts = 0,
  children: string[] = [],
): ReportService => ({
  serviceId: id,
  serviceName: id,
  healthScore: health,
  healthScoreDelta: 0,
  participation: 70,
  alertsCount: alerts,
  childrenIds: children,
});

describe('health levels', () => {
  it('follow the KPI library bands of the same figure', () => {
    const cases: [number, string][] = [
      [85, 'excellent'],
      [84, 'excellent'],
      [80, 'excellent'],
      [79, 'good'],
      [60, 'good'],
      [55, 'moderate'],
      [40, 'moderate'],
      [39, 'critical'],
    ];
    for (const [score, level] of cases) expect(getPulseLabel(score), `${score}`).toBe(level);
    const bands = KPI_HELP_CONTENT.healthScore.bands;
    expect(PULSE_COLORS.excellent).toBe(bands[0]!.color);
    expect(PULSE_COLORS.critical).toBe(bands[3]!.color);
  });

  it('give each service its status', () => {
    const cases: [ReportService, string][] = [
      [service('a', 48), 'À risque'],
      [service('b', 80, 1), 'Vigilance'],
      [service('c', 80), 'Excellent'],
      [service('d', 60), 'Bon'],
    ];
    for (const [s, label] of cases) expect(serviceStatus(s).label).toBe(label);
  });
});

describe('generation gate', () => {
  // Wednesday 18 June 2025: the last Sunday is the 15th.
  const wednesday = new Date(2025, 5, 18, 10);
  it.each([
    [undefined, true],
    ['15/06/2025', false],
    ['14/06/2025', true],
    ['15/06', false],
    ['report of June', true],
    ['31/02/2025', true],
  ])('newest report ending %s → %s', (end, allowed) => {
    expect(canGenerate(end, wednesday)).toBe(allowed);
  });
  it('on a Sunday looks back a full week', () => {
    const sunday = new Date(2025, 5, 22, 10);
    expect(canGenerate('15/06/2025', sunday)).toBe(false);
    expect(canGenerate('14/06/2025', sunday)).toBe(true);
  });
});

describe('appraisal', () => {
  const week = (healthScore: number) => ({ weekLabel: 'S1', healthScore, participation: 50 });
  const critical = { severity: 'critical' as const, title: 't', description: '', serviceName: 's' };
  const warning = { ...critical, severity: 'warning' as const };

  it('reads the worrying case word for word', () => {
    const input = {
      summary: { healthScore: 45, healthScoreDelta: -3, participation: 48, alertsCount: 5 },
      weeklyData: [week(45), week(46), week(45)],
      alerts: [critical, critical, warning, warning, warning],
    };
    expect(managerAppraisal(input)).toBe(
      "Attention : le score santé de 45/100 (-3 pts) signale une situation préoccupante. 2 alertes critiques et 3 points de vigilance identifiés. La participation de 48% est insuffisante pour garantir la fiabilité des indicateurs. Un plan d'action rapide est recommandé avec des entretiens ciblés sur les services en difficulté.",
    );
    expect(publicAppraisal(input)).toBe(
      "Attention: score santé de 45/100 (-3 pts). 2 alerte(s) critique(s). Participation: 48%. Plan d'action recommandé.",
    );
  });

  it('counts a direction only beyond five points', () => {
    const input = (scores: number[]) => ({
      summary: {
        healthScore: 66,
        healthScoreDelta: 0,
        participation: 70,
        activeMembers: 8,
        totalMembers: 10,
      },
      weeklyData: scores.map(week),
      alerts: [critical],
    });
    expect(managerAppraisal(input([60, 63, 65]))).toContain('situation stable.');
    expect(managerAppraisal(input([60, 66]))).toContain('situation en amélioration.');
    expect(managerAppraisal(input([60, 66]))).toContain('1 alerte critique nécessite une');
    expect(managerAppraisal(input([60, 66]))).toContain('(+0 pts)');
  });

  it('praises a healthy organisation', () => {
    const text = managerAppraisal({
      summary: { healthScore: 82, healthScoreDelta: 2, participation: 75, highlightsCount: 1 },
      weeklyData: [],
      alerts: [warning],
    });
    expect(text).toContain('score santé de 82/100. La participation de 75% témoigne');
    expect(text).toContain('1 point positif identifié cette période.');
  });
});

describe('services matrix and recommendations', () => {
  it('puts children after their parent and the weakest top services first', () => {
    const rows = matrixRows([
      service('sales', 70, 0, ['north']),
      service('north', 40),
      service('tech', 55),
    ]);
    expect(rows.map((r) => `${r.service.serviceId}:${r.depth}`)).toEqual([
      'tech:0',
      'sales:0',
      'north:1',
    ]);
  });

  it('names the services at risk and always the next steps', () => {
    const recs = codirRecommendations({ participation: 55, alertsCount: 0 }, [
      service('Nord', 40),
      service('Sud', 45),
      service('Tech', 70),
    ]);
    expect(recs.map((r) => r.title)).toEqual([
      'Services à risque',
      'Participation insuffisante',
      'Prochaines étapes',
    ]);
    expect(recs[0]!.text).toBe(
      'Nord, Sud nécessitent une attention immédiate (score < 50). Prévoir des entretiens avec les responsables.',
    );
    expect(recs[2]!.text).toContain('Valoriser les 1 service qui performent.');
    expect(codirRecommendations({ participation: 90, alertsCount: 0 }, [service('a', 70)])).toEqual(
      [],
    );
  });
});
