import {
  CartesianGrid,
  Legend,
  Line,
  LineChart,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from 'recharts';

export interface ChartSeries {
  key: string;
  name: string;
  color: string;
}

interface Props {
  data: Record<string, string | number>[];
  series: ChartSeries[];
  /** Fixed axis range: the charts never rescale to the data. */
  domain: [number, number];
  decimals?: number;
  suffix?: string;
  height?: number;
  label: string;
}

/** A line chart over `label` entries with a fixed axis range and a tooltip in the chart's format. */
export function LineChartBox({
  data,
  series,
  domain,
  decimals = 0,
  suffix = '',
  height = 160,
  label,
}: Props) {
  const format = (value: unknown) =>
    typeof value === 'number' ? `${value.toFixed(decimals)}${suffix}` : String(value);
  return (
    <div role="img" aria-label={label} style={{ height }} className="w-full">
      <ResponsiveContainer width="100%" height="100%">
        <LineChart data={data} margin={{ top: 8, right: 12, bottom: 0, left: -12 }}>
          <CartesianGrid strokeDasharray="3 3" stroke="currentColor" strokeOpacity={0.12} />
          <XAxis
            dataKey="label"
            tick={{ fontSize: 11, fill: 'currentColor' }}
            stroke="currentColor"
            strokeOpacity={0.3}
          />
          <YAxis
            domain={domain}
            allowDataOverflow
            tick={{ fontSize: 11, fill: 'currentColor' }}
            stroke="currentColor"
            strokeOpacity={0.3}
            tickFormatter={(v: number) => v.toFixed(decimals)}
          />
          <Tooltip
            formatter={(value) => format(value)}
            contentStyle={{ borderRadius: 12, fontSize: 12, color: '#111827' }}
          />
          {series.length > 1 && <Legend wrapperStyle={{ fontSize: 12 }} />}
          {series.map((s) => (
            <Line
              key={s.key}
              type="monotone"
              dataKey={s.key}
              name={s.name}
              stroke={s.color}
              strokeWidth={2}
              dot={{ r: 3 }}
              isAnimationActive={false}
            />
          ))}
        </LineChart>
      </ResponsiveContainer>
    </div>
  );
}
