// A CODIR report as the backend writes it (orgs/{orgId}/reports/{reportId}).

export interface ReportSummary {
  healthScore?: number;
  healthScoreDelta?: number;
  participation?: number;
  participationDelta?: number;
  activeMembers?: number;
  totalMembers?: number;
  alertsCount?: number;
  highlightsCount?: number;
  servicesCount?: number;
}

export interface ReportWeek {
  weekLabel: string;
  healthScore: number;
  participation: number;
  moodGlobal?: number;
}

export interface ReportService {
  serviceId: string;
  serviceName: string;
  healthScore: number;
  healthScoreDelta: number;
  participation: number;
  alertsCount: number;
  childrenIds: string[];
}

export interface ReportAlert {
  severity: 'critical' | 'warning';
  title: string;
  description: string;
  serviceName: string;
  weeksAffected?: number;
}

export interface ReportHighlight {
  title: string;
  description: string;
}

/** What the public page receives once the password is accepted. */
export interface PublicReport {
  title: string;
  periodStart: string;
  periodEnd: string;
  summary: ReportSummary;
  weeklyData: ReportWeek[];
  services: ReportService[];
  alerts: ReportAlert[];
  highlights: ReportHighlight[];
  orgName: string;
  orgLogoUrl: string | null;
}

export interface Report extends Omit<PublicReport, 'orgName' | 'orgLogoUrl'> {
  id: string;
  isShared?: boolean;
  orgName?: string;
  orgLogoUrl?: string | null;
}

/** One card of the list. */
export interface ReportListItem {
  id: string;
  title: string;
  periodStart: string;
  periodEnd: string;
  generatedAt: Date;
  healthScore: number;
  healthScoreDelta: number;
  alertsCount: number;
  servicesCount: number;
}
